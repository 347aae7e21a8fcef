#include "DemoData.h"

// The resource is compiled into a static library; naming its initialiser here
// pulls it into every program that asks for the path.
static void initDemoData()
{
    Q_INIT_RESOURCE(demo_data);
}

namespace DemoData {

QString ResourcePath()
{
    initDemoData();
    return QStringLiteral(":/demo/Demo Database.cqd");
}

} // namespace DemoData
