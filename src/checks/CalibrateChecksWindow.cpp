/*
 * Lets a user set the print positions of one check stock and try them on paper before they are
 * kept. The table of rows ties each place on screen to an index in layout order, and that index
 * finds the field, its arrows and its value in all the arrays. Arrow buttons and the Up and Down
 * keys both go through Step, whose setText raises textChanged and so runs Guard. Populate has to
 * come before OK, because it supplies the stock that the positions are stored for.
 */
#include "checks/CalibrateChecksWindow.h"

#include "checks/CheckPrintRun.h"
#include "prefs/Preferences.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/HelpButton.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <functional>

namespace {

struct Row
{
    const char *label;
    int field; // index in CheckLayout order
    // Pixels from the top of the window to the field; the label sits 2 lower and the Down arrow 11
    // lower.
    int top;
};

// Screen order: date, payee, memo, amount, amount in words, address, margin.
// The two blanks of some labels are the program's own texts.
const std::array<Row, CheckLayout::kFieldCount> kRows = {{
    {"Date Horizontal:", 0, 14},
    {"Date Vertical:", 1, 39},
    {"Payee  Horizontal:", 2, 64},
    {"Payee Vertical:", 3, 89},
    {"Memo  Horizontal:", 8, 114},
    {"Memo Vertical:", 9, 139},
    {"Amount  Horizontal:", 4, 163},
    {"Amount Vertical:", 5, 188},
    {"Amount Text  Horizontal:", 6, 213},
    {"Amount Text Vertical:", 7, 238},
    {"Payee Address Horizontal:", 11, 264},
    {"Payee Address Vertical:", 12, 290},
    {"Bottom Margin:", 10, 317},
}};

// The number that the text begins with (an optional sign, then digits); 0
// when it begins with none.
qint64 leadingNumber(const QString &text)
{
    // Reading stops at the first character that is no digit: "12a" gives 12, "-5" gives -5 and an
    // empty text gives 0.
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    // The bound is tested before each digit is added, so the value stays below 1,000,000,000,000
    // and cannot overflow; further digits are ignored.
    for (; i < text.size() && text[i].isDigit() && value < 100000000000LL; ++i)
        value = value * 10 + text[i].digitValue();
    return negative ? -value : value;
}

// Up and Down in a field step it like its arrows.
class ArrowKeys final : public QObject
{
public:
    // The parent owns the filter, so a filter made with its field as parent is deleted along with
    // that field.
    ArrowKeys(QObject *parent, std::function<void(int)> step)
        : QObject(parent)
        , m_step(std::move(step))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                m_step(key == Qt::Key_Up ? 1 : -1);
                // The key is used up here, so the line edit does not handle it as well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> m_step;
};

QToolButton *makeArrow(Qt::ArrowType type, QWidget *parent)
{
    auto *arrow = new QToolButton(parent);
    arrow->setArrowType(type);
    // A click on an arrow leaves the focus where it was, and Tab goes from field to field without
    // stopping at arrows.
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setAutoRepeat(true);
    return arrow;
}

} // namespace

CalibrateChecksWindow::CalibrateChecksWindow(QWidget *parent)
    : HighContrastFriendlyWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                             | Qt::WindowCloseButtonHint)
    , m_testButton(new QPushButton(QStringLiteral("Print Test"), this))
    , m_helpButton(new HelpButton(this))
    , m_buttons(new OkCancelButtonsContainer(this))
{
    setWindowTitle(QStringLiteral("Calibrate"));
    setFixedSize(383, 416);

    QWidget *previous = nullptr;
    // Rows are built in screen order while the arrays are in layout order: the memo's horizontal
    // field is fifth on screen but has index 8. Linking each field to the one built before it
    // makes Tab follow the screen.
    for (const Row &row : kRows) {
        const int index = row.field;
        const QString name = QString::fromLatin1(CheckLayout::FieldNames()[static_cast<std::size_t>(index)]);
        auto *label = new QLabel(QString::fromLatin1(row.label), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(20, row.top + 2, 185, 20);

        auto *field = new QLineEdit(this);
        field->setObjectName(name + QStringLiteral("Field"));
        field->setGeometry(210, row.top, 38, 22);
        // Five digits at most; the guard still catches a negative set by code.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), field));
        label->setBuddy(field);
        m_fields[static_cast<std::size_t>(index)] = field;

        auto *up = makeArrow(Qt::UpArrow, this);
        up->setObjectName(name + QStringLiteral("UpDown_Up"));
        up->setGeometry(250, row.top, 13, 11);
        auto *down = makeArrow(Qt::DownArrow, this);
        down->setObjectName(name + QStringLiteral("UpDown_Down"));
        down->setGeometry(250, row.top + 11, 13, 12);
        m_up[static_cast<std::size_t>(index)] = up;
        m_down[static_cast<std::size_t>(index)] = down;

        connect(up, &QToolButton::clicked, this, [this, index] { Step(index, 1); });
        connect(down, &QToolButton::clicked, this, [this, index] { Step(index, -1); });
        // textChanged also fires for setText, unlike textEdited, so Guard sees the values written
        // by Step and Populate too.
        connect(field, &QLineEdit::textChanged, this, [this, index] { Guard(index); });
        field->installEventFilter(new ArrowKeys(field, [this, index](int by) { Step(index, by); }));

        if (previous)
            setTabOrder(previous, field);
        previous = field;
    }

    m_helpButton->setObjectName(QStringLiteral("HelpButton"));
    m_helpButton->setGeometry(20, 374, 22, 22);
    m_helpButton->setToolTip(QStringLiteral("Help"));
    m_helpButton->setHelpTopic(QStringLiteral("Printing%20Checks.html"));

    m_testButton->setObjectName(QStringLiteral("TestButton"));
    m_testButton->setGeometry(50, 374, 80, 22);
    m_testButton->setAutoDefault(false);
    m_testButton->setDefault(false);

    m_buttons->setObjectName(QStringLiteral("OkCancelButtonsContainer1"));
    m_buttons->setGeometry(146, 370, 221, 32);

    setTabOrder(previous, m_testButton);
    setTabOrder(m_testButton, m_buttons->OkButton());
    setTabOrder(m_buttons->OkButton(), m_buttons->CancelButton());

    connect(m_testButton, &QPushButton::clicked, this, &CalibrateChecksWindow::TestButton_Action);
    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this,
            &CalibrateChecksWindow::OkCancelButtonsContainer1_OkAction);
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this,
            &CalibrateChecksWindow::OkCancelButtonsContainer1_CancelAction);
    m_fields[0]->setFocus();
}

CalibrateChecksWindow::~CalibrateChecksWindow() = default;

void CalibrateChecksWindow::Populate(int checkType)
{
    // Kept even when the type is unknown: StoreInPreferences then ignores it, which is why OK
    // stores nothing.
    mCheckType = checkType;
    if (checkType != WalletCheck && checkType != StandardCheck)
        return;
    // Each setText runs Guard, so a stored position of -3 shows as 0, and OK then stores that 0.
    const auto values = CheckLayout::FromPreferences(checkType).Values();
    for (std::size_t i = 0; i < values.size(); ++i)
        m_fields[i]->setText(QString::number(values[i]));
}

CheckLayout CalibrateChecksWindow::TypedLayout() const
{
    // An empty field counts as 0. The clamp keeps the cast to int in range for texts set by code,
    // which the validator does not stop.
    std::array<int, CheckLayout::kFieldCount> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int>(std::clamp<qint64>(leadingNumber(m_fields[i]->text()), INT_MIN, INT_MAX));
    return CheckLayout::FromValues(values);
}

void CalibrateChecksWindow::Step(int index, int by)
{
    // An empty field counts as 0, so Up makes it 1. Down on 0 writes -1, which Guard replaces by 0
    // before setText returns.
    QLineEdit *field = Field(index);
    // Five digits are all a field holds: Up on 99999 keeps 99999.
    const qint64 value = std::min<qint64>(leadingNumber(field->text()) + by, 99999);
    field->setText(QString::number(value));
}

void CalibrateChecksWindow::Guard(int index)
{
    QLineEdit *field = Field(index);
    // The setText below calls Guard again, and that nested call ends at once because 0 is not
    // negative. An empty text also reads as 0 and is left alone, so a field can be cleared while
    // typing.
    if (leadingNumber(field->text()) < 0)
        field->setText(QStringLiteral("0"));
}

void CalibrateChecksWindow::TestButton_Action()
{
    Checks::PrintRequest request;
    request.firstNumber = 101;
    request.checksOnFirstPage = ChecksFirstPage;
    request.landscape = Landscape;
    request.test = true;
    request.layout = TypedLayout();
    request.printAddress = PayeeAddress;
    // With test set, Print returns before the verify window and changes no transaction.
    Checks::Print(request);
}

void CalibrateChecksWindow::OkCancelButtonsContainer1_OkAction()
{
    // The positions must be in the preferences before SaveOptions runs, or the file would get the
    // old ones.
    TypedLayout().StoreInPreferences(mCheckType);
    Preferences::SaveOptions();
    close();
}

void CalibrateChecksWindow::OkCancelButtonsContainer1_CancelAction()
{
    close();
}
