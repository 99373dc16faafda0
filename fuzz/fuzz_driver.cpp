// Runs a fuzz entry point over files and folders of files, for compilers
// without libFuzzer and for replaying a crash:
//   X_fuzz_driver FILE_OR_FOLDER...
//   X_fuzz_driver --write-seeds FOLDER   (writes starting files for a corpus)

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Starting files for a corpus: each fuzz target has its own.
bool writeFuzzSeeds(const QString& folder);

namespace {

bool runFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = f.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--write-seeds") return writeFuzzSeeds(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(arg).isDir()) {
            for (const QFileInfo& fi : QDir(arg).entryInfoList(QDir::Files, QDir::Name)) {
                if (!runFile(fi.filePath())) return 1;
                ++files;
            }
        } else {
            if (!runFile(arg)) return 1;
            ++files;
        }
    }
    std::printf("%d file(s) read\n", files);
    return 0;
}
