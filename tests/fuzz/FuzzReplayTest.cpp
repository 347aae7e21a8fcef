/*
 * Replays stored fuzzer inputs through the fuzz entry functions as ordinary parameterised tests.
 * Each Target pairs an entry function with a name, and that name also picks the folders whose
 * files are read and fed to it. The online target needs its initializer to have run first, which a
 * namespace constant sees to while the program loads.
 */
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#define FUZZ_ENTRY(name) extern "C" int fuzz_input_##name(const uint8_t *data, size_t size);
FUZZ_ENTRY(csv)
FUZZ_ENTRY(qif)
FUZZ_ENTRY(ofx_file)
FUZZ_ENTRY(ofx_online)
FUZZ_ENTRY(prefs)
FUZZ_ENTRY(entry_amount)
FUZZ_ENTRY(entry_date)
#undef FUZZ_ENTRY
extern "C" int fuzz_initialize_ofx_online(int *argc, char ***argv);

namespace {

struct Target
{
    // Used as folder name under corpus and regressions and as test name suffix, so it has to suit
    // both.
    const char *name;
    int (*input)(const uint8_t *, size_t);
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// raw bytes.
void PrintTo(const Target &target, std::ostream *out)
{
    *out << target.name;
}

class FuzzReplay : public testing::TestWithParam<Target>
{
};

// Every seed and every input a fuzzer once failed on goes through the
// target's entry function; a broken check aborts, a sanitizer build reports.
TEST_P(FuzzReplay, SeedsAndRegressions)
{
    const Target target = GetParam();
    int replayed = 0;
    for (const char *folder : {"corpus", "regressions"}) {
        // A folder that does not exist gives an empty entry list, so a target without regressions
        // still passes.
        const QDir dir(QStringLiteral(FUZZ_DIR "/%1/%2").arg(QLatin1String(folder), QLatin1String(target.name)));
        for (const QString &entry : dir.entryList(QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(entry));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
            const QByteArray bytes = file.readAll();
            SCOPED_TRACE(file.fileName().toStdString());
            EXPECT_EQ(target.input(reinterpret_cast<const uint8_t *>(bytes.constData()), static_cast<size_t>(bytes.size())), 0);
            ++replayed;
        }
    }
    // Without this, a mistyped target name would replay nothing and pass.
    EXPECT_GT(replayed, 0) << "no seeds for " << target.name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         testing::Values(Target{"csv", fuzz_input_csv}, Target{"qif", fuzz_input_qif},
                                         Target{"ofx_file", fuzz_input_ofx_file},
                                         Target{"ofx_online", fuzz_input_ofx_online},
                                         Target{"prefs", fuzz_input_prefs},
                                         Target{"entry_amount", fuzz_input_entry_amount},
                                         Target{"entry_date", fuzz_input_entry_date}),
                         [](const testing::TestParamInfo<Target> &info) { return std::string(info.param.name); });

// The online target answers through a stand-in transport it installs once.
const bool kOnlineReady = [] {
    // Runs during static initialization, before main starts the tests.
    fuzz_initialize_ofx_online(nullptr, nullptr);
    return true;
}();

} // namespace
