#include "ui/toolkit/RegisterRowStore.h"

RegisterRowStore &RegisterRowStore::Of(ListBoxModel &model)
{
    if (RegisterRowStore *store = Find(model))
        return *store;
    auto made = std::make_shared<RegisterRowStore>();
    RegisterRowStore &store = *made;
    model.SetRowStore(std::move(made));
    return store;
}

RegisterRowStore *RegisterRowStore::Find(const ListBoxModel &model)
{
    return dynamic_cast<RegisterRowStore *>(model.RowStore());
}

int RegisterRowStore::Add(RegisterRecord record)
{
    if (m_count % kChunk == 0) {
        m_chunks.emplace_back();
        m_chunks.back().reserve(kChunk); // filled up to there, never moved
    }
    m_chunks.back().push_back(std::move(record));
    return m_count++;
}

quint32 RegisterRowStore::Text(const QString &text)
{
    if (text.isEmpty())
        return 0;
    auto found = m_textIndex.constFind(text);
    if (found == m_textIndex.cend()) {
        found = m_textIndex.insert(text, quint32(m_texts.size()));
        m_texts.push_back(text);
    }
    return *found;
}

ListCell RegisterRowStore::MakeCell(int record, int column) const
{
    ListCell cell;
    if (record < 0 || record >= m_count)
        return cell;
    const RegisterRecord &r = Record(record);
    const Columns &c = m_columns;
    auto amountTag = [&r](qint8 kind) {
        switch (kind) {
        case RegisterRecord::ZeroTag:
            return QVariant(0);
        case RegisterRecord::ValueTag:
            return QVariant(r.value);
        default:
            return QVariant();
        }
    };
    if (column == c.date) {
        const auto found = r.day != 0 ? m_days.constFind(r.day) : m_days.cend();
        if (found != m_days.cend()) {
            cell.text = found->first;
            cell.tag = found->second;
        } else {
            cell.tag = QString();
        }
    } else if (column == c.number) {
        cell.text = NumberText(r);
    } else if (column == c.payee) {
        cell.text = m_texts[r.payee];
    } else if (column == c.category) {
        cell.text = m_texts[r.category];
    } else if (column == c.debit) {
        cell.text = m_texts[r.debitText];
        cell.tag = amountTag(r.debitTag);
    } else if (column == c.credit) {
        cell.text = m_texts[r.creditText];
        cell.tag = amountTag(r.creditTag);
    } else if (column == c.memo) {
        cell.text = r.memo;
    } else if (column == c.cleared) {
        if (r.status == 2) {
            cell.text = QStringLiteral("R");
            cell.tag = QStringLiteral("R");
        } else {
            cell.check = r.status == 1 ? Qt::Checked : Qt::Unchecked;
            cell.tag = r.status == 1 ? QStringLiteral("C") : QString();
        }
    } else if (column == c.balance) {
        if (r.walked)
            cell.text = BalanceText(r.balance);
        cell.tag = QVariant(qlonglong(r.movement));
    } else if (column == c.clearedBalance) {
        if (r.walked)
            cell.text = BalanceText(r.cleared);
    }
    return cell;
}

QString RegisterRowStore::BalanceText(qint64 raw) const
{
    if (!m_balanceFormat)
        return QString();
    for (const WrittenBalance &written : m_written) {
        if (written.written && written.raw == raw)
            return written.text;
    }
    WrittenBalance &slot = m_written[m_olderWritten];
    m_olderWritten = 1 - m_olderWritten;
    slot = {raw, m_balanceFormat(raw), true};
    return slot.text;
}

void RegisterRowStore::Clear()
{
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_count = 0;
    m_texts = {QString()};
    m_textIndex.clear();
    m_days.clear();
    m_balances.reset();
    m_written[0].written = m_written[1].written = false;
}

int RegisterDayKey(QStringView day)
{
    if (day.size() != 10 || day[4] != u'-' || day[7] != u'-')
        return 0;
    int value = 0;
    for (qsizetype i = 0; i < day.size(); ++i) {
        if (i == 4 || i == 7)
            continue;
        const char16_t c = day[i].unicode();
        // The engine and the register write ASCII digits only.
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c - u'0');
    }
    return value;
}
