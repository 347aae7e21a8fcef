/*
 * Shows one payee's details in a read-only card. OpenPayeeInfoWindow reads the row, unprotects the
 * password, fills the card and shows it; from then on the card works without the database. Most
 * Copy buttons copy the text of their label, but the password label holds only a mask, so its
 * button takes the clear text from m_password and goes through CopySecretToClipboard. The website
 * label acts as a link because eventFilter turns mouse and key events into UrlField_MouseUp.
 */
#include "editors/PayeeInfoWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "store/AppDatabase.h"
#include "store/SecretProtection.h"
#include "core/StringUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kWidth = 615;
// Not derived from the boxes, so it must be changed along with them. Five single-line boxes take
// 62 each and two multi-line ones 108 each, gaps included: 10 + 310 + 216 = 536, which fits into
// 566.
constexpr int kHeight = 566;
constexpr int kBoxLeft = 12;
constexpr int kBoxWidth = kWidth - 2 * kBoxLeft;
constexpr int kButtonWidth = 61;
constexpr int kButtonHeight = 22;

void copyText(const QString &text)
{
    QApplication::clipboard()->setText(StringUtils::WithPlatformLineEnds(text));
}

} // namespace

QString PayeeInfoWindow::PasswordMask()
{
    // A fixed eight bullets, so the mask does not give away how long the password is.
    return QString(8, QChar(0x2022));
}

PayeeInfoWindow::PayeeInfoWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                     | Qt::WindowCloseButtonHint)
{
    int top = 10;
    // One group box per detail, top to bottom in tab order; the label shows
    // data-file text, so never as markup.
    auto detail = [this, &top](const QString &caption, bool multiLine, bool copyButton, QPushButton **button) {
        const int labelHeight = multiLine ? 66 : 20;
        auto *box = new QGroupBox(caption, this);
        box->setGeometry(kBoxLeft, top, kBoxWidth, labelHeight + 34);
        auto *label = new QLabel(box);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | (multiLine ? Qt::AlignTop : Qt::AlignVCenter));
        label->setWordWrap(multiLine);
        // With a button the label is 591 - 24 - 61 - 10 = 496 wide and ends at 508. The button
        // starts at 591 - 12 - 61 = 518, which leaves a gap of 10.
        const int labelWidth = copyButton ? kBoxWidth - 24 - kButtonWidth - 10 : kBoxWidth - 24;
        label->setGeometry(12, 24, labelWidth, labelHeight);
        if (copyButton) {
            *button = new QPushButton(tr("Copy"), box);
            (*button)->setGeometry(kBoxWidth - 12 - kButtonWidth, 22, kButtonWidth, kButtonHeight);
        }
        top += labelHeight + 34 + 8;
        return label;
    };
    AccountNumberField = detail(tr("Account Number"), false, true, &PushButton1);
    PhoneNumberField = detail(tr("Phone Number"), false, true, &PushButton2);
    UrlField = detail(tr("Website"), false, false, nullptr);
    UserField = detail(tr("Username"), false, true, &PushButton4);
    PasswordField = detail(tr("Password"), false, true, &PushButton5);
    AddressField = detail(tr("Address"), true, true, &PushButton6);
    NotesField = detail(tr("Notes"), true, true, &PushButton7);

    // The link is drawn by its palette and font, not by markup.
    QPalette link = UrlField->palette();
    link.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
    UrlField->setPalette(link);
    QFont underlined = UrlField->font();
    underlined.setUnderline(true);
    UrlField->setFont(underlined);
    UrlField->setCursor(Qt::PointingHandCursor);
    // A QLabel takes no focus by default. Without this the key handling in eventFilter would never
    // be reached with the Tab key.
    UrlField->setFocusPolicy(Qt::StrongFocus);
    UrlField->installEventFilter(this);
    setFixedSize(kWidth, kHeight);

    connect(PushButton1, &QPushButton::clicked, this, [this] { copyText(AccountNumberField->text()); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { copyText(PhoneNumberField->text()); });
    connect(PushButton4, &QPushButton::clicked, this, [this] { copyText(UserField->text()); });
    connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Action(); });
    connect(PushButton6, &QPushButton::clicked, this, [this] { copyText(AddressField->text()); });
    connect(PushButton7, &QPushButton::clicked, this, [this] { copyText(NotesField->text()); });
}

PayeeInfoWindow::~PayeeInfoWindow()
{
    m_password.fill(QChar());
}

void PayeeInfoWindow::Fill(const QString &name, const QString &accountNumber, const QString &phone,
                           const QString &website, const QString &username, const QString &password,
                           const QString &address, const QString &notes)
{
    setWindowTitle(name);
    AccountNumberField->setText(accountNumber);
    PhoneNumberField->setText(phone);
    UrlField->setText(website);
    UserField->setText(username);
    // The clear text is kept in the member alone. An empty password shows an empty label, so the
    // mask appears only when there is something to copy.
    m_password = password;
    PasswordField->setText(password.isEmpty() ? QString() : PasswordMask());
    AddressField->setText(StringUtils::WithPlatformLineEnds(address));
    NotesField->setText(StringUtils::WithPlatformLineEnds(notes));
}

void PayeeInfoWindow::PushButton5_Action()
{
    UIHelpers::CopySecretToClipboard(m_password, kSecretClipboardSeconds);
}

void PayeeInfoWindow::UrlField_MouseUp()
{
    const QString text = UrlField->text();
    if (text.isEmpty())
        return;
    QUrl url(text);
    // A stored "www.example.com" has no scheme (or reads "www.example.com" as one).
    if (url.scheme().isEmpty() || !text.contains(QStringLiteral("://")))
        url = QUrl(QStringLiteral("http://") + text);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        Interaction::current().beep();
        return;
    }
    Interaction::current().openUrl(url);
}

bool PayeeInfoWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the label from handling the event itself. Other keys, such as Tab,
    // leave the switch and reach the base class, so moving the focus still works.
    if (watched == UrlField) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return true; // claims the click, so the release comes here too
        case QEvent::MouseButtonRelease:
            UrlField_MouseUp();
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                UrlField_MouseUp();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return ButtonResultWindow::eventFilter(watched, event);
}

namespace UIHelpers {

void OpenPayeeInfoWindow(int payeeId)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    // Not caught here, so an exception leaves before any card has been created.
    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Payees WHERE ID = ?"), {payeeId});
    if (rs->eof()) {
        rs->close();
        return;
    }
    // Reads from the current row, so it may be called only until rs is closed below.
    auto text = [&rs](const char *column) { return rs->field(QString::fromLatin1(column)).stringValue(); };
    auto *card = new PayeeInfoWindow();
    // The card has no parent and nobody keeps a pointer to it, so it has to delete itself when
    // closed.
    card->setAttribute(Qt::WA_DeleteOnClose);
    card->Fill(text("Name"), text("AccountNumber"), text("Phone"), text("Website"), text("Username"),
               SecretProtection::Unprotect(text("Password")).text, text("Address"), text("Notes"));
    rs->close();
    card->show();
}

void CopySecretToClipboard(const QString &text, int seconds)
{
    auto *data = new QMimeData();
    data->setText(text);
    // Clipboard managers that honour this keep no history of it.
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setMimeData(data);
    // The clipboard owns data; when it is replaced the pointer goes null and
    // the later clearing leaves whatever was copied since alone.
    QPointer<QMimeData> ours(data);
    // The clipboard is the timer's context object, not the card, so closing the card does not
    // cancel the clearing. If a secret is copied at 0 and another at 20 seconds, each for 30
    // seconds, the first timer finds its pointer null at 30 and does nothing; the second clears
    // the clipboard at 50.
    QTimer::singleShot(seconds * 1000, clipboard, [ours, clipboard] {
        if (ours && clipboard->mimeData() == ours.data())
            clipboard->clear();
    });
}

} // namespace UIHelpers
