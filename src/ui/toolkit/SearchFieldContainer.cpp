/*
 * Builds a search box from a line edit between a search and a cancel picture, and emits
 * BeginSearch once typing has paused. Each edit by the user restarts a single-shot timer, and the
 * text is read when the signal goes out. Focus changes, Escape and clicks on the pictures arrive
 * through eventFilter. SetText updates the cancel picture but starts no search, while CancelSearch
 * does.
 */
#include "ui/toolkit/SearchFieldContainer.h"

#include "ui/toolkit/HighContrastFriendlyWindow.h"
#include "ui/toolkit/Pictures.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

SearchFieldContainer::SearchFieldContainer(QWidget *parent)
    : QFrame(parent)
    , m_searchIcon(new QLabel(this))
    , m_field(new QLineEdit(this))
    , m_cancel(new QLabel(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("SearchFieldContainer"));
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);

    m_searchIcon->setObjectName(QStringLiteral("SearchIcon"));
    m_searchIcon->setPixmap(Pictures::search_16());
    m_searchIcon->setCursor(Qt::IBeamCursor);
    m_searchIcon->setFocusPolicy(Qt::NoFocus);
    m_searchIcon->installEventFilter(this);

    m_field->setObjectName(QStringLiteral("WinSearchField"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Search"));
    m_field->setAccessibleName(QStringLiteral("Search"));
    m_field->installEventFilter(this);
    // The frame takes no focus itself; focus given to it goes to the field.
    setFocusProxy(m_field);

    m_cancel->setObjectName(QStringLiteral("CancelIcon"));
    m_cancel->setPixmap(Pictures::cancel_search());
    m_cancel->setCursor(Qt::ArrowCursor);
    m_cancel->setToolTip(QStringLiteral("Clear the search"));
    m_cancel->hide();
    m_cancel->installEventFilter(this);

    m_timer->setObjectName(QStringLiteral("SearchTimer"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(kSearchDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] { Q_EMIT BeginSearch(m_field->text()); });

    // textChanged also comes for text set by the program, so the picture stays right after
    // SetText; textEdited, below, comes for the user's edits only.
    connect(m_field, &QLineEdit::textChanged, this, [this] { UpdateCancelIcon(); });
    // Every edit by the user starts the delay over.
    connect(m_field, &QLineEdit::textEdited, m_timer, qOverload<>(&QTimer::start));

    resize(183, 22);
    HighContrastFriendlyWindow::MakeHighContrastFriendly(this);
}

SearchFieldContainer::~SearchFieldContainer() = default;

void SearchFieldContainer::Initiate(QWidget *)
{
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, Qt::white);
    look.setColor(QPalette::WindowText, palette().color(QPalette::Dark));
    setPalette(look);
    Layout();
}

void SearchFieldContainer::Hide(bool hide)
{
    setVisible(!hide);
}

QString SearchFieldContainer::Text() const
{
    return m_field->text();
}

void SearchFieldContainer::SetText(const QString &text)
{
    m_field->setText(text);
}

void SearchFieldContainer::CancelSearch()
{
    if (!m_inFocus)
        m_field->setFocus(Qt::OtherFocusReason);
    m_field->clear();
    // clear() does not count as an edit by the user, so the delay has to be started here for the
    // emptied text to be searched.
    m_timer->start();
}

void SearchFieldContainer::ApplyPendingSearch()
{
    if (!m_timer->isActive())
        return;
    // Stopped before the signal, so that the same text is not searched a second time when the
    // delay runs out.
    m_timer->stop();
    Q_EMIT BeginSearch(m_field->text());
}

void SearchFieldContainer::UpdateCancelIcon()
{
    const bool show = !m_field->text().isEmpty();
    // Asked relative to this widget, since isVisible() would be false for as long as the container
    // itself is hidden.
    if (m_cancel->isVisibleTo(this) != show)
        m_cancel->setVisible(show);
}

void SearchFieldContainer::Layout()
{
    const int h = height();
    m_searchIcon->setGeometry(4, (h - 14) / 2, 14, 14);
    m_cancel->setGeometry(width() - 18, (h - 13) / 2, 13, 13);
    // At the starting size of 183 by 22 the field is 18 high whatever its hint, at y 2, and 143
    // wide, with 20 left free on either side for the pictures.
    const int fieldHeight = std::min(h - 4, std::max(18, m_field->sizeHint().height()));
    m_field->setGeometry(20, (h - fieldHeight) / 2, std::max(10, width() - 20 - 20), fieldHeight);
}

void SearchFieldContainer::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    Layout();
}

bool SearchFieldContainer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::FocusIn:
            Q_EMIT SearchGotFocus();
            m_inFocus = true;
            break;
        case QEvent::FocusOut:
            // A search still waiting for its delay runs now, while the field
            // still counts as focused: leaving the field with Tab right after
            // typing must not lose what was typed.
            ApplyPendingSearch();
            Q_EMIT SearchLostFocus();
            m_inFocus = false;
            break;
        case QEvent::KeyPress:
            // Escape empties the field, as the cancel picture does.
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !m_field->text().isEmpty()) {
                CancelSearch();
                // The key is used up here; with the field already empty, Escape goes on to its
                // usual handling.
                return true;
            }
            break;
        default:
            break;
        }
        // The field still has to handle its own focus changes and keys.
        return false;
    }
    if ((watched == m_searchIcon || watched == m_cancel) && event->type() == QEvent::MouseButtonPress)
        return true; // accepted, so that the release comes here
    if (watched == m_searchIcon && event->type() == QEvent::MouseButtonRelease) {
        m_field->setFocus(Qt::MouseFocusReason);
        return true;
    }
    if (watched == m_cancel && event->type() == QEvent::MouseButtonRelease) {
        CancelSearch();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
