// Build step: turns a readable language source (UTF-8) into the program's scrambled language file
// (single-byte Windows-1251, scrambled with the file's own seed).
//   kvscramble SOURCE TARGET
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <cstdio>

#include "core/Language.h"
#include "core/Scrambler.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE TARGET\n", argv[0]);
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const QString text = QString::fromUtf8(source.readAll());
    QStringEncoder encoder("windows-1251");
    const QByteArray bytes = encoder(text);
    if (encoder.hasError()) {
        std::fprintf(stderr, "%s: %s holds characters outside Windows-1251\n", argv[0], argv[1]);
        return 1;
    }
    const QString target = QString::fromLocal8Bit(argv[2]);
    if (!WriteScrambledFile(target, bytes, TLanguage::FileSeed(QFileInfo(target).fileName()))) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
