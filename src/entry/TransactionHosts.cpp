#include "entry/TransactionHosts.h"

#include "entry/TransactionContainer.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>

TransactionWindow::TransactionWindow(const QString &itemId, int reminderId, int accountId, bool cleared,
                                     ThemedListBox *list, QWidget *parentWindow, int coveredRow, bool isInline,
                                     bool hideAddMore)
    : ButtonResultWindow(nullptr)
{
    setObjectName(QStringLiteral("TransactionWindow"));
    setWindowTitle(QStringLiteral("Transaction"));
    setFixedSize(TransactionContainer::kDesignWidth, TransactionContainer::kDesignHeight);
    m_transactionContainer = new TransactionContainer(itemId, reminderId, accountId, cleared, list, parentWindow,
                                                      coveredRow, isInline, this, -1);
    m_transactionContainer->setGeometry(0, 0, width(), height());
    m_transactionContainer->Event_Open();
    if (hideAddMore)
        m_transactionContainer->RecordButtonsContainer1()->AddMoreButton()->setVisible(false);
    MakeHighContrastFriendly(m_transactionContainer);
}

TransactionWindow::~TransactionWindow() = default;

void TransactionWindow::RecordButtonPush()
{
    m_transactionContainer->RecordButtonsContainer1()->RecordButton()->click();
}

void TransactionWindow::resizeEvent(QResizeEvent *event)
{
    ButtonResultWindow::resizeEvent(event);
    if (m_transactionContainer)
        m_transactionContainer->resize(size());
}

InlineTransactionWindow::InlineTransactionWindow(const QString &itemId, int reminderId, int accountId, bool cleared,
                                                 ThemedListBox *list, QWidget *parentWindow, int coveredRow,
                                                 bool isInline, int column)
    : ButtonResultWindow(nullptr)
    , InlineEditorWindow(InlineEditorWindow::Form::Transaction)
    , m_list(list)
{
    setObjectName(QStringLiteral("InlineTransactionWindow"));
    // A child of the register's viewport rather than a window of its own, so
    // it moves, clips and stacks with the rows it covers.
    if (list) {
        setParent(list->viewport(), Qt::Widget);
        // As a child of the viewport the form would inherit the list's palette,
        // whose highlight is transparent because the list paints its own
        // selection: a field opened with its text selected would show white
        // text on white and no focus frame. The form keeps the program's
        // colours, every role of them, whatever the list sets.
        QPalette own = QApplication::palette(this);
        own.setResolveMask(~QPalette::ResolveMask(0));
        setPalette(own);
    }
    resize(633, 72);
    m_transactionContainer = new TransactionContainer(itemId, reminderId, accountId, cleared, list, parentWindow,
                                                      coveredRow, isInline, this, column);
    m_transactionContainer->setGeometry(0, 0, width(), height());
    m_transactionContainer->Event_Open();
    SizeInlineWindow();
    MakeHighContrastFriendly(m_transactionContainer);

    if (list) {
        const auto follow = [this] { SizeInlineWindow(); };
        connect(list, &ThemedListBox::Scrolled, this, follow);
        connect(list, &ThemedListBox::HeaderResized, this, follow);
        connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
        connect(list->horizontalHeader(), &QHeaderView::sectionResized, this, follow);
        list->viewport()->installEventFilter(this);
    }
}

InlineTransactionWindow::~InlineTransactionWindow()
{
    // The list lives on and goes on scrolling and resizing while the base
    // classes tear this window down: none of that may reach it any more.
    if (m_list) {
        m_list->viewport()->removeEventFilter(this);
        m_list->disconnect(this);
        m_list->verticalScrollBar()->disconnect(this);
        m_list->horizontalHeader()->disconnect(this);
    }
}

QWidget *InlineTransactionWindow::GetParent() const
{
    return m_transactionContainer ? m_transactionContainer->GetParent() : nullptr;
}

void InlineTransactionWindow::SizeInlineWindow()
{
    if (m_transactionContainer)
        m_transactionContainer->SizeInlineWindow();
}

void InlineTransactionWindow::showEvent(QShowEvent *event)
{
    if (!m_backgroundSet) {
        m_backgroundSet = true;
        QPalette white = palette();
        white.setColor(QPalette::Window, QColor(255, 255, 255));
        setPalette(white);
        setAutoFillBackground(true);
    }
    ButtonResultWindow::showEvent(event);
    raise();
}

void InlineTransactionWindow::resizeEvent(QResizeEvent *event)
{
    ButtonResultWindow::resizeEvent(event);
    if (m_transactionContainer && m_transactionContainer->size() != size())
        m_transactionContainer->resize(size());
}

bool InlineTransactionWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::Resize)
        SizeInlineWindow();
    return ButtonResultWindow::eventFilter(watched, event);
}

bool InlineTransactionWindow::focusNextPrevChild(bool next)
{
    QWidget *start = focusWidget();
    if (!start || !isAncestorOf(start))
        start = this;
    // The form's chain, as its tab order set it, without the widgets a Tab
    // would skip in a window of its own.
    const auto takesTab = [this](QWidget *widget) {
        return widget != this && isAncestorOf(widget) && widget->isVisibleTo(this) && widget->isEnabled()
               && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
    };
    QWidget *candidate = start;
    for (;;) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == start)
            return true;
        if (takesTab(candidate)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

void InlineTransactionWindow::keyPressEvent(QKeyEvent *event)
{
    ButtonResultWindow::keyPressEvent(event);
    event->accept();
}
