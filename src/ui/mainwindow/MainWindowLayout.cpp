// The fixed layout of the main window: every control with its place, size,
// edge locks, caption and font. Places are content-area coordinates, also
// inside rectangles, boxes and page panels; make() turns them into the
// parent's own coordinates.
#include "ui/mainwindow/MainWindow.h"

#include "ui/mainwindow/ContentsList.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/SearchFieldContainer.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersOpeners.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// The same colour stands as #e0e0f4 in the calendar frame's style sheet in _CreateControls0(), so
// change the two together.
const QColor kPanelBorder(224, 224, 244);
// Darker than the panel border; used for the two one-pixel lines that divide the overview page's
// panels.
const QColor kSeparator(179, 179, 179);

// One style at a time: sized() sets both bold and underline from this value, so a bold underlined
// text would need a value of its own.
enum class Look { Plain, Bold, Underline };

// Sizes are given as the design's points, drawn at 72 dots per inch: one
// point per pixel, so texts fit the places laid out for them.
QFont sized(QFont font, int points, Look look)
{
    // Zero keeps the size the font came with. The report heading uses this: sized(base, 0,
    // Look::Bold) changes the weight alone.
    if (points > 0)
        font.setPixelSize(points);
    // Both flags are assigned, not just switched on, so a font that comes in bold leaves here
    // unbolded unless Look::Bold is asked for.
    font.setBold(look == Look::Bold);
    font.setUnderline(look == Look::Underline);
    return font;
}

// The system's small font: two points below the default.
QFont small(const QFont &font)
{
    // Works on a copy, so the caller's font keeps its size. A 13 point font becomes 11; an 8 point
    // font would become 6 and is held at 7. A font sized in pixels reports -1 points and also ends
    // at 7, so pass a base font here and not a result of sized().
    QFont result = font;
    result.setPointSizeF(qMax(7.0, font.pointSizeF() - 2));
    return result;
}

// The list settings of each list kind, as built.
enum class ListKind { Sidebar, Overview, Register, Configuration, ReportCriteria, Report };

// Derives each setting from the kind alone, so lists of one kind stay alike and a new kind has to
// be weighed in every condition below. It changes only the list it is given and can run as soon as
// that list exists.
void setUpList(ThemedListBox *list, ListKind kind)
{
    list->SetHasHeading(kind == ListKind::Overview || kind == ListKind::Register || kind == ListKind::Report);
    list->Hierarchical = kind == ListKind::Sidebar;
    // Extended selection lets Ctrl and Shift pick several rows. The EditSelectAll command in
    // MainWindowMenus.cpp calls selectAll() on the register list and counts on a mode that allows
    // more than one row.
    const bool multiple = kind == ListKind::Register || kind == ListKind::Configuration;
    list->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    list->setFrameShape(kind == ListKind::Sidebar || kind == ListKind::Overview ? QFrame::NoFrame
                                                                               : QFrame::StyledPanel);
    // The overview, configuration and report criteria lists never scroll sideways, so their
    // columns have to fit the list's width.
    const bool horizontal = kind == ListKind::Sidebar || kind == ListKind::Register || kind == ListKind::Report;
    // The register keeps both scroll bars even when everything fits. A bar shown only as needed
    // would take room from the rows when it appears and give it back when it goes.
    list->setHorizontalScrollBarPolicy(kind == ListKind::Register ? Qt::ScrollBarAlwaysOn
                                       : horizontal                ? Qt::ScrollBarAsNeeded
                                                                   : Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(kind == ListKind::Register ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    list->IgnoreLostFocus = kind == ListKind::Sidebar;
    list->HierarchicalFullRowHighlight = kind == ListKind::Sidebar;
    // These flags only switch the custom colours on for the register, configuration, criteria and
    // report lists; no colour value is set here.
    const bool custom = kind != ListKind::Sidebar && kind != ListKind::Overview;
    list->HasCustomBgColor = custom;
    list->HasCustomTextColor = custom;
    // Configuration and report criteria lists get horizontal lines without vertical ones, the
    // sidebar gets neither, and the other kinds get both.
    list->HasCustomVerticalGridLines = kind == ListKind::Overview || kind == ListKind::Register ||
                                       kind == ListKind::Report;
    list->HasCustomHorizontalGridLines = kind != ListKind::Sidebar;
    list->CustomGridLineColor = kind == ListKind::Sidebar ? QColor(0, 0, 0) : kPanelBorder;
    list->SelectionBold = true;
    list->UseGreyShade = false;
    list->ShadeSelection = true;
    list->HasCustomTextSize = kind != ListKind::ReportCriteria;
    list->CustomTextSize = 0;
    // Click focus keeps the sidebar out of the Tab chain while a click still reaches it. Strong
    // focus lets the overview lists take focus either way. The remaining kinds keep the policy
    // their class starts with.
    if (kind == ListKind::Sidebar || kind == ListKind::Overview)
        list->setFocusPolicy(kind == ListKind::Sidebar ? Qt::ClickFocus : Qt::StrongFocus);
    // Matches the small type of the captions and popups around these lists. The custom text size
    // is off for this kind, and the font is built from the list's own one instead of the content
    // area's.
    if (kind == ListKind::ReportCriteria)
        list->setFont(small(list->font()));
    list->horizontalHeader()->setSectionsClickable(true);
    // Interactive columns can be dragged wider by the user. In the other kinds a column changes
    // its width only when code does it.
    list->horizontalHeader()->setSectionResizeMode(
        kind == ListKind::Register || kind == ListKind::ReportCriteria || kind == ListKind::Report
            ? QHeaderView::Interactive
            : QHeaderView::Fixed);
}

} // namespace

// Makes a control of kind T in parent at content-area place (x, y) and size,
// names it, and locks the given edges.
template <class T, class... Args>
static T *make(QWidget *content, QWidget *parent, const char *name, QRect place, int anchors, Args &&...args)
{
    // Extra arguments come before the parent, so make<PagePanel>(..., 5) calls PagePanel(5,
    // parent) and a bevel button gets its caption first. The parent owns the control through Qt's
    // object tree, so nobody deletes it by hand.
    auto *control = new T(std::forward<Args>(args)..., parent);
    // Style sheets find a control by this name: the rule for QFrame#ReminderCalendar works only
    // while the name passed in stays the same.
    control->setObjectName(QString::fromLatin1(name));
    // mapTo() adds up the offsets from the parent to the content area, so the content area must be
    // an ancestor and every parent in between must already stand at its place. OverviewLabel,
    // given as (229, 6) inside NetWorthRect at (217, 0), ends up at (12, 6) in that rectangle.
    // Moving a parent's place without its children's therefore shifts the children inside it.
    const QPoint origin = parent == content ? QPoint() : parent->mapTo(content, QPoint());
    control->setGeometry(place.translated(-origin));
    // Comes after setGeometry(), so the control is locked while it stands at its design place and
    // not at Qt's starting geometry.
    AnchorKeeper::Lock(control, anchors);
    return control;
}

namespace {

// Short forms for the tables of places below. They combine with |, so L | T | R holds a control by
// its left, top and right edges.
constexpr int L = AnchorL;
constexpr int T = AnchorT;
constexpr int R = AnchorR;
constexpr int B = AnchorB;

// Returns its argument, so a call can wrap make() and be assigned in one statement. The separators
// are rectangles one pixel thick with a border of 1, which leaves the border as all there is to
// see; the panels pass 0.
RectangleControl *rectangle(RectangleControl *r, int border, QColor colour)
{
    r->BorderWidth = border;
    // Both corners get the same colour, which gives an even line instead of a raised or sunken
    // edge.
    r->TopLeftColor = colour;
    r->BottomRightColor = colour;
    return r;
}

// Sets text and font only. Alignment and wrapping stay at QLabel's defaults, so labels that need
// others are set up line by line instead.
QLabel *label(QLabel *l, const QString &text, const QFont &font)
{
    l->setText(text);
    l->setFont(font);
    return l;
}

// With a tab stop the button is reached by Tab but does not take focus on a click, so clicking
// Edit or Delete leaves the keyboard focus in the list. Without one it takes focus in neither way.
PushBevelButton *bevel(PushBevelButton *b, bool tabStop = true)
{
    if (!tabStop)
        b->setFocusPolicy(Qt::NoFocus);
    else
        b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// A caption over the report criteria: small type on its own background.
QLabel *reportCriteriaLabel(QWidget *content, QWidget *box, const char *name, QRect place, const char *text,
                            const QFont &font)
{
    // A QLabel normally lets its parent show through; filling the background makes it paint its
    // own. _CreateControls2() and _CreateControls3() both come here through a local lambda, so the
    // captions in the two halves stay alike.
    auto *l = make<QLabel>(content, box, name, place, L | T);
    l->setText(QString::fromUtf8(text));
    l->setFont(font);
    l->setAutoFillBackground(true);
    return l;
}

} // namespace

void MainWindow::CreateControls()
{
    // The order matters, because later steps use parents made by earlier ones. The first step
    // makes the main panel, its pages, RemindersRect and the calendar frame; the second puts
    // controls into them. The third makes GroupBox1, which the fourth fills with more report
    // criteria. The fourth also links the register page's buttons, search field and list in the
    // Tab chain, so all of them must exist by then.
    _CreateControls0();
    _CreateControls1();
    _CreateControls2();
    _CreateControls3();
    // Last: the button bars made after it would take the default otherwise.
    m_SetupButton->setDefault(true);
}

void MainWindow::_CreateControls0()
{
    // The content area must exist before this runs. It is the origin of all the places, and its
    // font is the base from which the label fonts are made.
    QWidget *c = m_content;
    const QFont base = c->font();
    OverviewControls &ov = mOverviewControls;

    // Both timers are only prepared here and not started. Calling start() on one that is still
    // running begins the 50 milliseconds anew, so a burst of starts ends in a single timeout.
    m_DoubleClickTimer = new QTimer(this);
    m_DoubleClickTimer->setObjectName(QStringLiteral("DoubleClickTimer"));
    m_DoubleClickTimer->setSingleShot(true);
    m_DoubleClickTimer->setInterval(50);
    ov.ViewCalendarReminderTimer = new QTimer(this);
    ov.ViewCalendarReminderTimer->setObjectName(QStringLiteral("ViewCalendarReminderTimer"));
    ov.ViewCalendarReminderTimer->setSingleShot(true);
    ov.ViewCalendarReminderTimer->setInterval(50);

    // The leading :: starts the lookup at global scope, so a member of MainWindow with the same
    // name cannot be picked up in place of the class.
    m_ContentsList = make<::ContentsList>(c, c, "ContentsList", {0, 4, 215, 614}, L | T | B);
    setUpList(m_ContentsList, ListKind::Sidebar);
    // This is tied to the selection model the list has now. Giving the list another model later
    // makes Qt install a new selection model, and the connection would have to be made again. It
    // fires for selections made by code as well as by the user.
    connect(m_ContentsList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ContentsList_Change(m_ContentsList); });

    // Starts at x 216, right beside the 215 pixel wide sidebar, and is locked on all four edges,
    // so it takes up the window's growth.
    m_MainPanel = make<PagePanel>(c, c, "MainPanel", {216, 0, 925, 618}, L | T | R | B, 5);
    // The pages must have their size before anything is put on them, since make() works from the
    // parent's position. Each page fills the panel from (0, 0), so its origin in the content area
    // is (216, 0), and the welcome label at (238, 20) lands at (22, 20) on its page.
    for (int i = 0; i < m_MainPanel->PageCount(); ++i)
        m_MainPanel->Page(i)->setGeometry(m_MainPanel->rect());
    QWidget *welcome = m_MainPanel->Page(PageWelcome);
    QWidget *overview = m_MainPanel->Page(PageOverview);

    // ---- welcome page ----
    m_WelcomeLabel = make<QLabel>(c, welcome, "WelcomeLabel", {238, 20, 546, 33}, L | T);
    m_WelcomeLabel->setText(
        QStringLiteral("Welcome to Coinquill. If you are a new user, please select either the first or second option."));
    // The text is a single string without line breaks, so it has to wrap at the label's width; top
    // alignment replaces QLabel's vertical centring.
    m_WelcomeLabel->setWordWrap(true);
    m_WelcomeLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    struct WelcomeButton
    {
        // Points at the window's member and not at a button, so the loop can store each new button
        // where the rest of the class looks for it.
        QPushButton **member;
        const char *name;
        int top;
        const char *caption;
        const char *help;
    };
    // The rows are not in screen order: by their tops it is Setup at 66, Demo at 97, Open at 131,
    // Restore at 165 and User Guide at 199. Qt's default Tab order follows creation, so it takes
    // the calls after the loop to match the screen.
    const WelcomeButton buttons[] = {
        {&m_RestoreButton, "RestoreButton", 165, "Restore a Coinquill backup file",
         "Click here to restore a previous backup file."},
        {&m_OpenButton, "OpenButton", 131, "Open an existing Coinquill data file",
         "Click here to open an existing data file."},
        {&m_UserGuideButton, "UserGuideButton", 199, "View the Coinquill tutorials",
         "Click here to view the tutorials to help you get started."},
        {&m_DemoButton, "DemoButton", 97, "Open a demo file so you can get a feel",
         "Click here to open a demo file so you can see how everything works."},
        {&m_SetupButton, "SetupButton", 66, "Setup Coinquill for the first time",
         "Click here to setup a new data file with your own accounts."},
    };
    for (const WelcomeButton &button : buttons) {
        auto *push = make<QPushButton>(c, welcome, button.name, {238, button.top, 350, 22}, L | T);
        push->setText(QString::fromUtf8(button.caption));
        push->setToolTip(QString::fromUtf8(button.help));
        *button.member = push;
    }
    // Tab walks the buttons from the top down, as they stand.
    QWidget::setTabOrder(m_SetupButton, m_DemoButton);
    // Each call puts its second widget right behind its first. The pairs therefore run along the
    // chain, every one starting with the button the previous call placed.
    QWidget::setTabOrder(m_DemoButton, m_OpenButton);
    QWidget::setTabOrder(m_OpenButton, m_RestoreButton);
    QWidget::setTabOrder(m_RestoreButton, m_UserGuideButton);
    connect(m_DemoButton, &QPushButton::clicked, this, [this] { DemoButton_Action(); });
    connect(m_UserGuideButton, &QPushButton::clicked, this, [this] { UserGuideButton_Action(); });
    connect(m_SetupButton, &QPushButton::clicked, this, [] { UIHelpers::OpenWizardWindow(); });
    // False here opens a data file the ordinary way; the FileOpenRemoteFile command in
    // MainWindowMenus.cpp calls the same opener with true.
    connect(m_OpenButton, &QPushButton::clicked, this, [this] { UIHelpers::OpenOpenFileWindow(this, false); });
    connect(m_RestoreButton, &QPushButton::clicked, this, [this] { UIHelpers::OpenRestoreFileWindow(this); });

    // The search field stands on the register page; it is made here, in the
    // design's creation order.
    m_SearchField = make<SearchFieldContainer>(c, m_MainPanel->Page(PageRegister), "SearchField", {906, 7, 229, 31},
                                               T | R);
    // Starts at 41, just below the one-pixel SeparatorRect1 at 40, and its 577 pixels reach 618,
    // the bottom edge of the main panel.
    m_RegisterList = make<RegisterListBox>(c, m_MainPanel->Page(PageRegister), "RegisterList", {217, 41, 922, 577},
                                           L | T | R | B);
    setUpList(m_RegisterList, ListKind::Register);

    // ---- overview page: net worth panel ----
    m_NetWorthRect = rectangle(make<RectangleControl>(c, overview, "NetWorthRect", {217, 0, 462, 288}, L | T), 0,
                               kPanelBorder);
    // The labels of this panel read as a sum: Assets + Debt = Net Worth in one row of headings,
    // with each figure 29 pixels below the top of its heading.
    m_OverviewLabel = label(make<QLabel>(c, m_NetWorthRect, "OverviewLabel", {229, 6, 438, 27}, L | T | R),
                            QStringLiteral("Financial Overview"), sized(base, 16, Look::Bold));
    m_AssetsLabel = label(make<QLabel>(c, m_NetWorthRect, "AssetsLabel", {229, 37, 65, 27}, L | T),
                          QStringLiteral("Assets"), sized(base, 16, Look::Underline));
    m_PlusLabel = label(make<QLabel>(c, m_NetWorthRect, "PlusLabel", {304, 41, 12, 20}, L | T), QStringLiteral("+"),
                        sized(base, 16, Look::Plain));
    // The zeros are only a starting text. The figure labels are kept in mOverviewControls, through
    // which their text can be replaced.
    ov.Assets = label(make<QLabel>(c, m_NetWorthRect, "Assets", {229, 66, 96, 20}, L | T), QStringLiteral("000"),
                      sized(base, 12, Look::Plain));
    m_DebtLabel = label(make<QLabel>(c, m_NetWorthRect, "DebtLabel", {331, 37, 51, 27}, L | T),
                        QStringLiteral("Debt"), sized(base, 16, Look::Underline));
    ov.Debt = label(make<QLabel>(c, m_NetWorthRect, "Debt", {331, 66, 96, 20}, L | T), QStringLiteral("000"),
                    sized(base, 12, Look::Plain));
    m_EqualLabel = label(make<QLabel>(c, m_NetWorthRect, "EqualLabel", {398, 41, 8, 20}, L | T), QStringLiteral("="),
                         sized(base, 16, Look::Plain));
    m_NetWorthLabel = label(make<QLabel>(c, m_NetWorthRect, "NetWorthLabel", {429, 37, 119, 27}, L | T),
                            QStringLiteral("Net Worth"), sized(base, 16, Look::Underline));
    ov.NetWorth = label(make<QLabel>(c, m_NetWorthRect, "NetWorth", {429, 66, 130, 20}, L | T), QStringLiteral("000"),
                        sized(base, 12, Look::Plain));
    // NetWorthRect covers y 0 to 287, and ExpensesRect, made later and so lying above it, starts
    // at 287. The line at 286 is the last row that stays uncovered there.
    m_SeparatorRect = rectangle(make<RectangleControl>(c, m_NetWorthRect, "SeparatorRect", {217, 286, 462, 1},
                                                       L | R | B),
                                1, kSeparator);
    // These are second pointers to the same labels and not copies, so a change made through
    // mOverviewControls shows in the m_ members too.
    ov.AssetsLabel = m_AssetsLabel;
    ov.PlusLabel = m_PlusLabel;
    ov.DebtLabel = m_DebtLabel;
    ov.EqualLabel = m_EqualLabel;
    ov.NetWorthLabel = m_NetWorthLabel;
    ov.NetWorthChart = make<Canvas>(c, m_NetWorthRect, "NetWorthChart", {229, 99, 440, 180}, L | T | R);
    // The picture is looked up at each paint and not captured, so the handler goes on working when
    // it is replaced; the canvas then needs an update() to show the new one. While there is no
    // picture the canvas draws nothing here.
    ov.NetWorthChart->PaintHandler = [this](QPainter &g) {
        if (mNetWorthChartPic)
            g.drawPicture(0, 0, *mNetWorthChartPic);
    };

    // ---- overview page: reminders panel ----
    ov.RemindersRect = rectangle(make<RectangleControl>(c, overview, "RemindersRect", {679, 0, 462, 615}, L | T | B),
                                 0, kPanelBorder);
    // The 438 pixel width leaves 12 pixels on either side of the 462 pixel panel, as in the net
    // worth panel.
    m_RemindersLabel = label(make<QLabel>(c, ov.RemindersRect, "RemindersLabel", {691, 6, 438, 27}, L | T | R),
                             QStringLiteral("Upcoming Reminders"), sized(base, 16, Look::Bold));
    // The month calendar of reminders; its month buttons lie inside it.
    auto *calendar = make<QFrame>(c, ov.RemindersRect, "ReminderCalendar", {680, 77, 461, 339}, L | T | R);
    calendar->setFrameShape(QFrame::Box);
    // The selector names the object, so the border stays off the frames inside it; a bare QFrame
    // rule would also reach labels, since QLabel derives from QFrame.
    calendar->setStyleSheet(QStringLiteral("QFrame#ReminderCalendar { border: 1px solid #e0e0f4; }"));
    calendar->setFocusPolicy(Qt::ClickFocus);
    // Stored for _CreateControls1(), which puts the left month button into the same frame.
    ov.ReminderCalendarFrame = calendar;
    // Locked to the right edge while CalLeftBtn is locked to the left, so the two month buttons
    // stay in their corners when the calendar changes width.
    ov.CalRightBtn = bevel(make<PushBevelButton>(c, calendar, "CalRightBtn", {1101, 80, 33, 22}, T | R,
                                                 QStringLiteral(">")),
                           false);
}

void MainWindow::_CreateControls1()
{
    QWidget *c = m_content;
    const QFont base = c->font();
    OverviewControls &ov = mOverviewControls;
    ConfigurationControls &cfg = mConfigurationControls;
    QWidget *overview = m_MainPanel->Page(PageOverview);
    QWidget *configuration = m_MainPanel->Page(PageConfiguration);

    // Content place (688, 80) less the calendar's (680, 77) puts the button at (8, 3) inside the
    // frame. The calendar must have its geometry by now for this to come out right.
    ov.CalLeftBtn = bevel(make<PushBevelButton>(c, ov.ReminderCalendarFrame, "CalLeftBtn", {688, 80, 33, 22}, L | T,
                                                QStringLiteral("<")),
                          false);
    // Takes the panel's first column, x 679. The calendar and the horizontal lines start at 680
    // and leave it in view.
    m_SeparatorRect2 = rectangle(make<RectangleControl>(c, ov.RemindersRect, "SeparatorRect2", {679, 0, 1, 615},
                                                        L | T | B),
                                 1, kSeparator);
    m_Rectangle2 = rectangle(make<RectangleControl>(c, ov.RemindersRect, "Rectangle2", {680, 76, 461, 1}, L | T | R),
                             1, kPanelBorder);
    // The three counts stand in columns 101 pixels apart and are 100 wide, so they never touch; a
    // longer text would be cut off at the label's edge.
    ov.PastDue = label(make<QLabel>(c, ov.RemindersRect, "PastDue", {691, 40, 100, 20}, L | T),
                       QStringLiteral("past due"), sized(base, 12, Look::Plain));
    ov.DueToday = label(make<QLabel>(c, ov.RemindersRect, "DueToday", {792, 40, 100, 20}, L | T),
                        QStringLiteral("due today"), sized(base, 12, Look::Plain));
    ov.Pending = label(make<QLabel>(c, ov.RemindersRect, "Pending", {893, 40, 100, 20}, L | T),
                       QStringLiteral("pending"), sized(base, 12, Look::Plain));
    // Shares its top of 428 and height of 185 with OverviewBudgetList in the panel beside it, so
    // the two lists line up. Change both together.
    ov.OverviewReminderList = make<ThemedListBox>(c, ov.RemindersRect, "OverviewReminderList", {689, 428, 452, 185},
                                                  L | T | R | B);
    setUpList(ov.OverviewReminderList, ListKind::Overview);
    // Rectangle2 at 76 and this line at 416 enclose the calendar, which covers y 77 to 415.
    // Changing the calendar's height means moving this line and the list under it.
    m_Rectangle3 = rectangle(make<RectangleControl>(c, ov.RemindersRect, "Rectangle3", {680, 416, 461, 1}, L | T | R),
                             1, kPanelBorder);

    // ---- overview page: budget status panel ----
    m_ExpensesRect = rectangle(make<RectangleControl>(c, overview, "ExpensesRect", {217, 287, 462, 331}, L | T | B),
                               0, kPanelBorder);
    QWidget *e = m_ExpensesRect;
    // The panel's labels share these few fonts, so a change here keeps a whole group of figures or
    // headings alike.
    const QFont figure = sized(base, 12, Look::Plain);
    const QFont figureUnderlined = sized(base, 12, Look::Underline);
    const QFont heading = sized(base, 16, Look::Underline);
    const QFont sign = sized(base, 16, Look::Plain);
    const QFont note = sized(base, 11, Look::Plain);
    m_ExpensesLabel = label(make<QLabel>(c, e, "ExpensesLabel", {229, 293, 240, 27}, L | T | R),
                            QStringLiteral("Budget Status"), sized(base, 16, Look::Bold));
    // The figures form a grid: income at x 229, expenses at 325 and difference at 446, with actual
    // amounts at y 353, budgeted at 374 and the differences at 395. The difference column has no
    // third row.
    ov.BudgetedDifference = label(make<QLabel>(c, e, "BudgetedDifference", {446, 374, 113, 20}, L | T),
                                  QStringLiteral("000"), figure);
    ov.ActualDifference = label(make<QLabel>(c, e, "ActualDifference", {446, 353, 113, 20}, L | T),
                                QStringLiteral("000"), figure);
    m_DifferenceLabel = label(make<QLabel>(c, e, "DifferenceLabel", {446, 324, 113, 27}, L | T),
                              QStringLiteral("Difference"), heading);
    m_EqualLabel2 = label(make<QLabel>(c, e, "EqualLabel2", {416, 328, 8, 20}, L | T), QStringLiteral("="), sign);
    ov.ExpensesDifference = label(make<QLabel>(c, e, "ExpensesDifference", {325, 395, 118, 20}, L | T),
                                  QStringLiteral("000"), figure);
    // Underlined like the last amount in a written subtraction, because the difference stands
    // right below; the budgeted income is treated the same way.
    ov.BudgetedExpenses = label(make<QLabel>(c, e, "BudgetedExpenses", {325, 374, 118, 20}, L | T),
                                QStringLiteral("000"), figureUnderlined);
    ov.ActualExpenses = label(make<QLabel>(c, e, "ActualExpenses", {325, 353, 118, 20}, L | T), QStringLiteral("000"),
                              figure);
    m_ExpensesLabel2 = label(make<QLabel>(c, e, "ExpensesLabel2", {325, 324, 85, 27}, L | T),
                             QStringLiteral("Expenses"), heading);
    m_PlusLabel2 = label(make<QLabel>(c, e, "PlusLabel2", {303, 328, 12, 20}, L | T), QStringLiteral("+"), sign);
    m_IncomeLabel = label(make<QLabel>(c, e, "IncomeLabel", {229, 324, 74, 27}, L | T), QStringLiteral("Income"),
                          heading);
    ov.BudgetedIncome = label(make<QLabel>(c, e, "BudgetedIncome", {229, 374, 92, 20}, L | T), QStringLiteral("000"),
                              figureUnderlined);
    ov.ActualIncome = label(make<QLabel>(c, e, "ActualIncome", {229, 353, 92, 20}, L | T), QStringLiteral("000"),
                            figure);
    ov.IncomeDifference = label(make<QLabel>(c, e, "IncomeDifference", {229, 395, 92, 20}, L | T),
                                QStringLiteral("000"), figure);
    ov.OverviewBudgetList = make<ThemedListBox>(c, e, "OverviewBudgetList", {227, 428, 441, 185}, L | T | R | B);
    setUpList(ov.OverviewBudgetList, ListKind::Overview);
    ov.ActualLabel = label(make<QLabel>(c, e, "ActualLabel", {560, 353, 86, 20}, L | T), QStringLiteral("-- actual"),
                           note);
    ov.BudgetedLabel = label(make<QLabel>(c, e, "BudgetedLabel", {560, 374, 86, 20}, L | T),
                             QStringLiteral("-- budgeted"), note);
    // Both buttons of this panel hold to its right edge, where they end at x 669, and are left out
    // of the Tab chain.
    ov.BudgetPeriodBtn = bevel(make<PushBevelButton>(c, e, "BudgetPeriodBtn", {579, 328, 90, 22}, T | R,
                                                     QStringLiteral("Period")),
                               false);
    ov.BudgetPeriodBtn->setFont(small(base));
    ov.BudgetBtn = bevel(make<PushBevelButton>(c, e, "BudgetBtn", {579, 302, 90, 22}, T | R,
                                               QStringLiteral("Budget")),
                         false);
    ov.BudgetBtn->setFont(small(base));
    // The label made as ExpensesLabel is the one that reads Budget Status, so it is handed on as
    // the budget title.
    ov.BudgetTitle = m_ExpensesLabel;
    ov.DifferenceHeading = m_DifferenceLabel;

    // ---- configuration page (first box) ----
    m_AccountBox = make<QGroupBox>(c, configuration, "AccountBox", {227, 41, 445, 124}, L | T);
    m_AccountBox->setTitle(QStringLiteral("Accounts"));
    // Inside the box the list stands at (19, 22), below the box's caption. It is locked to all
    // four sides, so resizing the box resizes the list with it.
    cfg.AccountList = make<ThemedListBox>(c, m_AccountBox, "AccountList", {246, 63, 409, 86}, L | T | R | B);
    setUpList(cfg.AccountList, ListKind::Configuration);
}

void MainWindow::_CreateControls2()
{
    QWidget *c = m_content;
    QWidget *configuration = m_MainPanel->Page(PageConfiguration);
    QWidget *reports = m_MainPanel->Page(PageToolsAndReports);
    QWidget *registerPage = m_MainPanel->Page(PageRegister);
    const QFont base = c->font();
    ConfigurationControls &cfg = mConfigurationControls;

    struct Box
    {
        // Pointers to the members, as in the welcome buttons' table, so the loop fills in both the
        // box and its list.
        QGroupBox **box;
        const char *boxName;
        QRect boxPlace;
        const char *caption;
        ThemedListBox **list;
        const char *listName;
        QRect listPlace;
    };
    // Holds the boxes that differ only in name, caption and place. Accounts, payees and import
    // filters are made outside the table. Creation order is also Qt's default Tab order, so moving
    // a row can change how Tab walks the page.
    const Box boxes[] = {
        {&m_CategoryBox, "CategoryBox", {682, 41, 445, 124}, "Categories", &cfg.CategoryList, "CategoryList",
         {700, 63, 409, 86}},
        {&m_ReminderBox, "ReminderBox", {227, 177, 445, 124}, "Reminders", &cfg.ReminderList, "ReminderList",
         {246, 199, 409, 86}},
        {&m_BudgetBox, "BudgetBox", {682, 177, 445, 124}, "Budgets", &cfg.BudgetList, "BudgetList",
         {700, 199, 409, 86}},
        {&m_NumberItemBox, "NumberItemBox", {681, 316, 445, 124}, "Number Items", &cfg.NumberItemList,
         "NumberItemList", {699, 339, 409, 86}},
    };
    for (const Box &b : boxes) {
        *b.box = make<QGroupBox>(c, configuration, b.boxName, b.boxPlace, L | T);
        (*b.box)->setTitle(QString::fromUtf8(b.caption));
        *b.list = make<ThemedListBox>(c, *b.box, b.listName, b.listPlace, L | T | R | B);
        setUpList(*b.list, ListKind::Configuration);
    }
    // The three buttons are 80 wide and 84 apart, and the register page repeats their places and
    // captions, so they do not jump when the page changes. The letter after & is the access key; a
    // new button needs one that is free on its page.
    cfg.CfgAddBtn = bevel(make<PushBevelButton>(c, configuration, "CfgAddBtn", {228, 7, 80, 22}, L | T,
                                                QStringLiteral("&Add")));
    cfg.CfgEditBtn = bevel(make<PushBevelButton>(c, configuration, "CfgEditBtn", {312, 7, 80, 22}, L | T,
                                                 QStringLiteral("Ed&it")));
    cfg.CfgDeleteBtn = bevel(make<PushBevelButton>(c, configuration, "CfgDeleteBtn", {396, 7, 80, 22}, L | T,
                                                   QStringLiteral("&Delete")));
    m_PayeeBox = make<QGroupBox>(c, configuration, "PayeeBox", {227, 316, 445, 124}, L | T);
    m_PayeeBox->setTitle(QStringLiteral("Payees"));
    cfg.PayeeList = make<ThemedListBox>(c, m_PayeeBox, "PayeeList", {245, 339, 409, 86}, L | T | R | B);
    setUpList(cfg.PayeeList, ListKind::Configuration);
    // 28 pixels taller than the other boxes, which makes room for the Train button between the
    // caption and the list; the list therefore starts 50 pixels down and not 22 or 23.
    m_ImportFilterBox = make<QGroupBox>(c, configuration, "ImportFilterBox", {227, 452, 445, 152}, L | T);
    m_ImportFilterBox->setTitle(QStringLiteral("Import Filters"));
    cfg.ImportFilterList = make<ThemedListBox>(c, m_ImportFilterBox, "ImportFilterList", {246, 502, 409, 86},
                                               L | T | R | B);
    setUpList(cfg.ImportFilterList, ListKind::Configuration);
    // Ends at x 655, flush with the right edge of the list below it.
    cfg.TrainButton = make<QPushButton>(c, m_ImportFilterBox, "TrainButton", {575, 471, 80, 22}, T | R);
    cfg.TrainButton->setText(QStringLiteral("Train..."));

    // ---- register page ----
    m_DeleteTxBtn = bevel(make<PushBevelButton>(c, registerPage, "DeleteTxBtn", {396, 7, 80, 22}, L | T,
                                                QStringLiteral("&Delete")));
    // The buttons are made out of screen order here; the chain at the end of _CreateControls3()
    // sets how Tab walks them.
    m_EditTxBtn = bevel(make<PushBevelButton>(c, registerPage, "EditTxBtn", {312, 7, 80, 22}, L | T,
                                              QStringLiteral("Ed&it")));
    m_AddTxBtn = bevel(make<PushBevelButton>(c, registerPage, "AddTxBtn", {228, 7, 80, 22}, L | T,
                                             QStringLiteral("&Add")));
    m_SeparatorRect1 = rectangle(make<RectangleControl>(c, registerPage, "SeparatorRect1", {217, 40, 922, 1},
                                                        L | T | R),
                                 1, kPanelBorder);
    // Held to the right edge together with the search field, which starts 9 pixels after it, so
    // the gap in the button row takes up any change in width.
    m_CustomizeBtn = bevel(make<PushBevelButton>(c, registerPage, "CustomizeBtn", {798, 7, 99, 22}, T | R,
                                                 QStringLiteral("&Customize")));
    m_ReconcileBtn = bevel(make<PushBevelButton>(c, registerPage, "ReconcileBtn", {480, 7, 80, 22}, L | T,
                                                 QStringLiteral("&Reconcile")));
    // Takes exactly the place of the Reconcile button, so only one of the two can be seen at a
    // time. Being made later, it lies on top while both are visible.
    m_PortfolioBtn = bevel(make<PushBevelButton>(c, registerPage, "PortfolioBtn", {480, 7, 80, 22}, L | T,
                                                 QStringLiteral("&Portfolio")));

    // ---- tools and reports page: criteria ----
    m_GroupBox1 = make<QGroupBox>(c, reports, "GroupBox1", {227, 0, 238, 529}, AnchorNone);
    QWidget *g = m_GroupBox1;
    const QFont smallFont = small(base);
    // Fixes the arguments the captions have in common. It refers to local variables, so it is good
    // only within this function.
    auto criteriaLabel = [&](const char *name, QRect place, const char *text) {
        return reportCriteriaLabel(c, g, name, place, text, smallFont);
    };
    // Gives the popups the same small font as their captions and leaves them empty; no items are
    // added here.
    auto popup = [&](const char *name, QRect place) {
        auto *p = make<QComboBox>(c, g, name, place, L | T);
        p->setFont(smallFont);
        return p;
    };
    m_ReportTypePopup = popup("ReportTypePopup", {236, 36, 217, 20});
    m_ReportPeriodPopup = popup("ReportPeriodPopup", {236, 87, 217, 20});
    m_Label1 = criteriaLabel("Label1", {236, 14, 100, 20}, "Report type:");
    m_Label2 = criteriaLabel("Label2", {236, 66, 142, 20}, "Time period:");
    // Each of the three criteria lists has its caption 21 pixels above it: 116 and 137 here, 242
    // and 263 for categories, 366 and 387 for payees.
    m_Label4 = criteriaLabel("Label4", {236, 116, 217, 20}, "Include these accounts in the report:");
    m_ReportAcctList = make<ThemedListBox>(c, g, "ReportAcctList", {236, 137, 217, 100}, AnchorNone);
    setUpList(m_ReportAcctList, ListKind::ReportCriteria);
}

void MainWindow::_CreateControls3()
{
    QWidget *c = m_content;
    QWidget *reports = m_MainPanel->Page(PageToolsAndReports);
    QWidget *registerPage = m_MainPanel->Page(PageRegister);
    QWidget *g = m_GroupBox1;
    const QFont base = c->font();
    const QFont smallFont = small(base);
    // A second lambda of the same form as in _CreateControls2(), needed because the other one ends
    // with that function.
    auto criteriaLabel = [&](const char *name, QRect place, const char *text) {
        return reportCriteriaLabel(c, g, name, place, text, smallFont);
    };

    m_ReportCatList = make<ThemedListBox>(c, g, "ReportCatList", {236, 263, 221, 100}, AnchorNone);
    setUpList(m_ReportCatList, ListKind::ReportCriteria);
    m_Label3 = criteriaLabel("Label3", {236, 242, 217, 20}, "Include these categories in the report:");
    m_Label5 = criteriaLabel("Label5", {236, 366, 217, 20}, "Include these payees in the report:");
    m_ReportPayeeList = make<ThemedListBox>(c, g, "ReportPayeeList", {236, 387, 217, 100}, AnchorNone);
    setUpList(m_ReportPayeeList, ListKind::ReportCriteria);
    m_Label7 = criteriaLabel("Label7", {236, 498, 100, 20}, "Subtotal by:");
    // Unlike the other captions this one stands to the left of its popup, so right alignment
    // brings the text close to it.
    m_Label7->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ReportSubtotalPopup = make<QComboBox>(c, g, "ReportSubtotalPopup", {348, 498, 105, 20}, L | T);
    // Set by hand, since the popup lambda that does this belongs to _CreateControls2().
    m_ReportSubtotalPopup->setFont(smallFont);

    // ---- tools and reports page: report views ----
    m_ReportPanel = make<PagePanel>(c, reports, "ReportPanel", {477, 35, 664, 578}, L | T | R | B, 4);
    // The pages need their size first, as on the main panel. The panel stands at (477, 35), so a
    // control given that same place starts at (0, 0) on its page.
    for (int i = 0; i < m_ReportPanel->PageCount(); ++i)
        m_ReportPanel->Page(i)->setGeometry(m_ReportPanel->rect());
    // Page numbers carry meaning outside this function: 0 is this notice, 1 the report list, 2 the
    // chart and 3 the details list. The rules for copying and printing in MainWindowMenus.cpp test
    // for 0 and 2, so renumbering the pages means changing them too.
    m_OverviewLabel1 = make<QLabel>(c, m_ReportPanel->Page(0), "OverviewLabel1", {485, 264, 648, 54}, L | T | R);
    m_OverviewLabel1->setText(QStringLiteral("No report specified - Please generate your report on the left..."));
    m_OverviewLabel1->setFont(sized(base, 16, Look::Plain));
    m_OverviewLabel1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_OverviewLabel1->setWordWrap(true);
    m_ReportList = make<ThemedListBox>(c, m_ReportPanel->Page(1), "ReportList", {477, 35, 664, 578}, L | T | R | B);
    setUpList(m_ReportList, ListKind::Report);
    // Made without rectangle(), so it keeps the border settings its class starts with.
    m_ReportChartRect = make<RectangleControl>(c, m_ReportPanel->Page(2), "ReportChartRect", {477, 35, 664, 578},
                                               L | T | R | B);
    // Set in from the chart rectangle by 22 pixels on the left, 49 at the top, 27 on the right and
    // 90 at the bottom; locked on all edges, it keeps these margins.
    m_ReportChartCanvas = make<Canvas>(c, m_ReportChartRect, "ReportChartCanvas", {499, 84, 615, 439},
                                       L | T | R | B);
    // Works like the net worth chart: the picture is read at each paint, and without one nothing
    // is drawn.
    m_ReportChartCanvas->PaintHandler = [this](QPainter &painter) {
        if (mReportChartPic)
            painter.drawPicture(0, 0, *mReportChartPic);
    };
    m_ReportListDetails = make<ThemedListBox>(c, m_ReportPanel->Page(3), "ReportListDetails", {477, 35, 664, 578},
                                              L | T | R | B);
    setUpList(m_ReportListDetails, ListKind::Report);
    m_ReportHeadingLabel = make<QLabel>(c, reports, "ReportHeadingLabel", {477, 14, 438, 20}, L | T | R);
    m_ReportHeadingLabel->setText(QStringLiteral("report heading"));
    m_ReportHeadingLabel->setFont(sized(base, 0, Look::Bold));
    // An explicit hide() outlasts the showing of the page or the window, so the heading appears
    // only after a call that shows it. The same goes for the Back button and the Save and Delete
    // pair.
    m_ReportHeadingLabel->hide();
    // Lies within the area of SaveDeleteContainer, which covers x 920 to 1140, so the two should
    // not be shown at once.
    m_ReportBackButton = make<QPushButton>(c, reports, "ReportBackButton", {1057, 9, 80, 22}, T | R);
    m_ReportBackButton->setText(QStringLiteral("Go &Back"));
    m_ReportBackButton->hide();

    // Continues the button row: 564 is the 480 of Reconcile and Portfolio plus the usual step of
    // 84.
    m_ImportBtn = bevel(make<PushBevelButton>(c, registerPage, "ImportBtn", {564, 7, 99, 22}, L | T,
                                              QStringLiteral("Import")));
    // Tab walks the register page's buttons as they stand, from left to
    // right, then the search field and the register.
    const QList<QWidget *> registerTabs{m_AddTxBtn,  m_EditTxBtn,    m_DeleteTxBtn, m_ReconcileBtn, m_PortfolioBtn,
                                        m_ImportBtn, m_CustomizeBtn, m_SearchField, m_RegisterList};
    // Starts at 1 because each step links a widget to the one before it; the nine widgets give
    // eight links. All of them must exist by now, which is why the chain stands after the last
    // button.
    for (qsizetype i = 1; i < registerTabs.size(); ++i)
        QWidget::setTabOrder(registerTabs[i - 1], registerTabs[i]);

    m_OkCancelButtonsContainer1 = make<OkCancelButtonsContainer>(c, reports, "OkCancelButtonsContainer1",
                                                                 {244, 541, 221, 32}, L | T);
    // The ready-made pair of buttons gets new captions here: the OK button generates the report
    // and the Cancel button clears.
    m_OkCancelButtonsContainer1->OkButton()->setText(QStringLiteral("&Generate"));
    m_OkCancelButtonsContainer1->CancelButton()->setText(QStringLiteral("&Clear"));
    m_SaveDeleteContainer = make<OkCancelButtonsContainer>(c, reports, "SaveDeleteContainer", {920, 5, 221, 32},
                                                           T | R);
    m_SaveDeleteContainer->OkButton()->setText(QStringLiteral("Save"));
    // Keeps the Return key from pressing Save. Clearing the default alone would not do, as an
    // auto-default button can become the default again when it gets focus.
    m_SaveDeleteContainer->OkButton()->setDefault(false);
    m_SaveDeleteContainer->OkButton()->setAutoDefault(false);
    m_SaveDeleteContainer->CancelButton()->setText(QStringLiteral("&Delete"));
    m_SaveDeleteContainer->hide();

    // ---- the strip above the sidebar and the splitter ----
    m_Canvas1 = make<Canvas>(c, c, "Canvas1", {0, 0, 215, 4}, L | T);
    // The strip fills the four pixels above the sidebar, which starts at y 4, and leaves its
    // drawing to Canvas1_Paint().
    m_Canvas1->PaintHandler = [this](QPainter &g) { Canvas1_Paint(g); };
    // The strip is repainted whenever the sidebar becomes active or inactive, so that the two can
    // change their look together. The canvas is the receiver, so both connections end when it is
    // destroyed.
    connect(m_ContentsList, &ThemedListBox::Activated, m_Canvas1, [this] { m_Canvas1->update(); });
    connect(m_ContentsList, &ThemedListBox::Deactivated, m_Canvas1, [this] { m_Canvas1->update(); });
    m_MainWindowSplitter = make<WindowSplitter>(c, c, "MainWindowSplitter", {216, 0, 2, 618}, L | T | B);
    // The splitter covers x 216 and 217, the first two columns of the main panel, so it must lie
    // on top to be seen and to get the mouse.
    m_MainWindowSplitter->raise();
    connect(m_MainWindowSplitter, &WindowSplitter::SplitterMoved, this, [this] { MainWindowSplitter_SplitterMoved(); });
    // Called last, when the sidebar, the main panel and the splitter all exist.
    MainWindowSplitter_Open();
}
