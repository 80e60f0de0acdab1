/*
 * Builds a small archive with known offsets and lets unzip judge an archive afterwards. The script
 * writes the file, reopens it and prints two lines, which are parsed into the fixture. A failed
 * run is recorded as a test failure, but a fixture is still returned, so callers go on with
 * whatever was parsed.
 */
#pragma once

// Three-entry ZIP archives made by Python's zipfile, with the layout the tests check against.

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

struct TZipFixture {
    std::vector<qint64> Offsets; // local headers, in directory order
    qint64 DirectoryOffset = 0;
    qint64 DirectorySize = 0;
    qint64 Size = 0;
};

// Writes `path` holding "one.txt" (deflated text), "two.bin" (stored noise) and "three.txt" (deflated);
// `scale` multiplies the entry sizes.
inline TZipFixture MakeThreeEntryZip(const QString& path, int scale = 1)
{
    // The last 22 bytes are the end record, as zipfile adds no archive comment here. It holds the
    // directory's size at byte 12 and its offset at byte 16. The fixed seed keeps the contents the
    // same for a given scale.
    static const char* const script = R"(
import sys, zipfile, random, os
path, scale = sys.argv[1], int(sys.argv[2])
random.seed(11)
text = ''.join(random.choice('klmnop \n') for _ in range(40000 * scale)).encode()
with zipfile.ZipFile(path, 'w') as z:
    z.writestr('one.txt', text, zipfile.ZIP_DEFLATED)
    z.writestr('two.bin', bytes(random.randrange(256) for _ in range(30000 * scale)), zipfile.ZIP_STORED)
    z.writestr('three.txt', text[::-1], zipfile.ZIP_DEFLATED)
with zipfile.ZipFile(path) as z:
    print(' '.join(str(i.header_offset) for i in z.infolist()))
    z.fp.seek(-22, 2); end = z.fp.read(22)
    print(int.from_bytes(end[16:20], 'little'), int.from_bytes(end[12:16], 'little'), os.path.getsize(path))
)";
    QProcess python;
    python.start("python3", {"-c", script, path, QString::number(scale)});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
    TZipFixture fixture;
    // With no output, value(0) is an empty array and splitting it gives one empty word, so Offsets
    // then holds a single 0.
    for (const QByteArray& word : lines.value(0).split(' '))
        fixture.Offsets.push_back(word.toLongLong());
    const QList<QByteArray> end = lines.value(1).split(' ');
    fixture.DirectoryOffset = end.value(0).toLongLong();
    fixture.DirectorySize = end.value(1).toLongLong();
    fixture.Size = end.value(2).toLongLong();
    return fixture;
}

// `unzip -t` passes and `unzip -Z1` lists exactly `names`.
inline ::testing::AssertionResult UnzipAccepts(const QString& path, const QStringList& names)
{
    QProcess test;
    test.start("unzip", {"-t", path});
    // Any nonzero exit code counts as a failure, including the one unzip uses for mere warnings.
    if (!test.waitForFinished(60000) || test.exitCode() != 0)
        return ::testing::AssertionFailure() << "unzip -t: " << test.readAllStandardOutput().toStdString();
    QProcess list;
    list.start("unzip", {"-Z1", path});
    list.waitForFinished(60000);
    const QStringList listed =
        QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The comparison includes order, so names must be given in directory order.
    if (listed != names)
        return ::testing::AssertionFailure() << "listed: " << listed.join(' ').toStdString();
    return ::testing::AssertionSuccess();
}
