#include "ui/toolkit/ButtonBars.h"

#include <QHBoxLayout>

namespace {

// Every bar button: reachable by Tab, answering neither Escape nor Return
// unless it is the default button. autoDefault is off so that focusing Cancel
// does not make Return press it instead of the default button.
QPushButton *makeBarButton(const QString &caption, int width, QWidget *bar)
{
    auto *button = new QPushButton(caption, bar);
    button->setAutoDefault(false);
    button->setMinimumWidth(width);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QHBoxLayout *makeBarLayout(QWidget *bar)
{
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(3, 4, 3, 4);
    layout->setSpacing(6);
    return layout;
}

} // namespace

// Buttons are created in tab order (the default button first) and laid out
// left to right with the default button rightmost.
OkCancelButtonsContainer::OkCancelButtonsContainer(QWidget *parent)
    : QWidget(parent)
    , m_ok(makeBarButton(QStringLiteral("OK"), 104, this))
    , m_cancel(makeBarButton(QStringLiteral("Cancel"), 104, this))
{
    setObjectName(QStringLiteral("OkCancelButtonsContainer"));
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    auto *layout = makeBarLayout(this);
    layout->addWidget(m_cancel);
    layout->addWidget(m_ok);
    connect(m_ok, &QPushButton::clicked, this, [this] { Q_EMIT OkAction(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Q_EMIT CancelAction(); });
}

RecordButtonsContainer::RecordButtonsContainer(QWidget *parent)
    : QWidget(parent)
    , m_record(makeBarButton(QStringLiteral("&Record"), 110, this))
    , m_addMore(makeBarButton(QStringLiteral("Add &More"), 110, this))
    , m_cancel(makeBarButton(QStringLiteral("Cancel"), 110, this))
{
    setObjectName(QStringLiteral("RecordButtonsContainer"));
    m_addMore->setObjectName(QStringLiteral("AddMoreButton"));
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_record->setObjectName(QStringLiteral("RecordButton"));
    m_record->setDefault(true);
    auto *layout = makeBarLayout(this);
    layout->addWidget(m_addMore);
    layout->addWidget(m_cancel);
    layout->addWidget(m_record);
    connect(m_record, &QPushButton::clicked, this, [this] { Q_EMIT RecordAction(); });
    connect(m_addMore, &QPushButton::clicked, this, [this] { Q_EMIT AddMoreAction(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Q_EMIT CancelAction(); });
}

PushBevelButton::PushBevelButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { Q_EMIT Action(); });
}

void PushBevelButton::Push()
{
    Q_EMIT Action();
}
