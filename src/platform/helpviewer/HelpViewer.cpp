#include "platform/helpviewer/HelpViewer.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

// The resource file is compiled into a static library; naming its initialiser
// here keeps the linker from dropping it.
static void initHelpBook()
{
    Q_INIT_RESOURCE(help);
}

namespace HelpViewer {

namespace {

const QString kBookFolder = QStringLiteral(":/help");

// Anchor name to page file, read once from the pages of the book.
const QHash<QString, QString> &anchorIndex()
{
    static const QHash<QString, QString> index = [] {
        initHelpBook();
        QHash<QString, QString> found;
        static const QRegularExpression anchorPattern(
            QStringLiteral(R"re((?:name|id)\s*=\s*"([^"]+)")re"), QRegularExpression::CaseInsensitiveOption);
        const QDir book(kBookFolder);
        const QStringList pages = book.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
        for (const QString &page : pages) {
            QFile file(book.filePath(page));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString html = QString::fromUtf8(file.readAll());
            auto matches = anchorPattern.globalMatch(html);
            while (matches.hasNext()) {
                const QString anchor = matches.next().captured(1);
                if (!found.contains(anchor))
                    found.insert(anchor, page);
            }
        }
        return found;
    }();
    return index;
}

QPointer<HelpViewerWindow> &theWindow()
{
    static QPointer<HelpViewerWindow> window;
    return window;
}

} // namespace

QString PageForAnchor(const QString &anchor)
{
    return anchorIndex().value(anchor);
}

QString AnchorForTopic(const QString &topic)
{
    QString name = topic;
    name.remove(QStringLiteral("%20"));
    const qsizetype html = name.indexOf(QStringLiteral(".html"));
    if (html >= 0)
        name.remove(html, 5);
    return QStringLiteral("vcq") + name.toLower();
}

bool LookupAnchor(const QString &anchor)
{
    const QString page = PageForAnchor(anchor);
    if (page.isEmpty())
        return false;
    QPointer<HelpViewerWindow> &window = theWindow();
    if (!window) {
        window = new HelpViewerWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->showAnchor(page, anchor);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

HelpViewerWindow *openWindow()
{
    return theWindow().data();
}

HelpViewerWindow::HelpViewerWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_browser(new QTextBrowser(this))
    , m_back(new QToolButton(this))
    , m_forward(new QToolButton(this))
{
    setWindowTitle(QStringLiteral("Vantrel Coinquill Help"));
    resize(640, 520);
    initHelpBook();
    m_browser->setSearchPaths({kBookFolder});
    m_browser->setOpenExternalLinks(true);

    m_back->setText(QStringLiteral("Back"));
    m_forward->setText(QStringLiteral("Forward"));
    auto *contents = new QToolButton(this);
    contents->setText(QStringLiteral("Contents"));
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(contents);
    bar->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_browser);

    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(contents, &QToolButton::clicked, this, [this] {
        m_browser->setSource(QUrl(QStringLiteral("qrc:/help/index.html")));
    });
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
}

void HelpViewerWindow::showAnchor(const QString &page, const QString &anchor)
{
    QUrl url(QStringLiteral("qrc:/help/") + page);
    url.setFragment(anchor);
    m_browser->setSource(url);
}

QUrl HelpViewerWindow::currentSource() const
{
    return m_browser->source();
}

} // namespace HelpViewer
