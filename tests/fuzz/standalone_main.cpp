// Runs a fuzz target over files without libFuzzer: each argument is a file or a folder whose
// files are run in name order. This is how the normal build replays the seed corpora.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

bool runFile(const QString &path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    if (!in)
        return false;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    // Paths first: a target may change the working folder when it sets up.
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo arg(QString::fromLocal8Bit(argv[i]));
        if (arg.isDir()) {
            const QDir dir(arg.absoluteFilePath());
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
                files << dir.absoluteFilePath(name);
        } else {
            files << arg.absoluteFilePath();
        }
    }
    int runs = 0;
    for (const QString &file : qAsConst(files)) {
        if (!runFile(file)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
            return 1;
        }
        ++runs;
    }
    // An empty or missing corpus would make the regression test pass without testing anything.
    if (runs == 0) {
        std::fprintf(stderr, "no input files\n");
        return 1;
    }
    std::printf("%d inputs run\n", runs);
    return 0;
}
