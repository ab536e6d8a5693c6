// What the desktop reads of ours: the skeleton file type as the shared MIME
// database defines it, and the thumbnailer entry as a file manager runs it.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QString packaging = QStringLiteral(ZOLT_SOURCE_DIR "/packaging/linux/");

void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The header of every skeleton file: "骨格" in Shift-JIS, then the format
// version 320, little-endian.
const QByteArray magic = QByteArray::fromHex("8d9c8a69" "4001");

TEST(Desktop, SkeletonFilesAreKnownByTheirMagicAndTheirName)
{
    // The database is built once per process, from the folders named here.
    QTemporaryDir data;
    ASSERT_TRUE(QDir(data.path()).mkpath("mime/packages"));
    ASSERT_TRUE(QFile::copy(packaging + "org.quillwork.Zolt.xml", data.filePath("mime/packages/org.quillwork.Zolt.xml")));
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.filePath("home").toUtf8());

    QTemporaryDir files;
    const struct {
        const char* name;
        QByteArray bytes;
        bool skeleton;
    } cases[] = {
        {"walker.qdf", magic + QByteArray(12530, '\0'), true},
        {"no-extension", magic + QByteArray(12530, '\x55'), true},   // by its content alone
        {"renamed.dat", magic + QByteArray(64, '\x01'), true},
        {"empty.qdf", QByteArray(), true},                          // by its name alone
        {"near-miss", QByteArray::fromHex("8d9c8a68") + QByteArray(64, '\x01'), false},
        {"shifted", QByteArray(1, '\0') + magic + QByteArray(64, '\x01'), false},
    };
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName("application/x-quillwork-skeleton");
    ASSERT_TRUE(type.isValid());
    EXPECT_EQ(type.suffixes(), QStringList{"qdf"});
    for (const auto& c : cases) {
        const QString path = files.filePath(c.name);
        write_bytes(path, c.bytes);
        EXPECT_EQ(db.mimeTypeForFile(path).name() == type.name(), c.skeleton)
            << c.name << ": " << db.mimeTypeForFile(path).name().toStdString();
    }
}

// The entry's command with %i, %o and %s filled in as a file manager fills
// them (input, output, size), run from PATH.
TEST(Desktop, ThumbnailerEntryMakesAPictureOfTheFile)
{
    QFile file(packaging + "zolt.thumbnailer");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    ASSERT_EQ(lines.value(0), "[Thumbnailer Entry]");
    EXPECT_TRUE(lines.contains("MimeType=application/x-quillwork-skeleton;"));
    QString command;
    for (const QString& line : lines)
        if (line.startsWith("Exec="))
            command = line.mid(5);
    ASSERT_TRUE(command.startsWith("zolt-sim ")) << command.toStdString();

    QTemporaryDir dir;
    const QString model = dir.filePath("m.json");
    write_bytes(model, R"({"client": [300, 200], "bones": [{"x1": 0, "y1": 100, "x2": 300, "y2": 100, "width": 10, "color": 65280}]})");
    const QString qdf = dir.filePath("with space.qdf");
    const QString sim = QStringLiteral(ZOLT_SIM_BINARY);
    ASSERT_EQ(std::system(("'" + sim + "' pack '" + model + "' '" + qdf + "'").toUtf8().constData()), 0);

    const QString out = dir.filePath("thumb.png");
    command.replace("%i", "'" + qdf + "'").replace("%o", "'" + out + "'").replace("%s", "128");
    const QString path = QFileInfo(sim).absolutePath() + ":" + qEnvironmentVariable("PATH");
    ASSERT_EQ(std::system(("PATH='" + path + "' " + command).toUtf8().constData()), 0) << command.toStdString();
    const QImage thumbnail(out, "PNG");
    ASSERT_EQ(thumbnail.size(), QSize(128, 85));  // 200 * 128 / 300 = 85.3
    const QRgb bone = thumbnail.pixel(64, 42);
    EXPECT_GT(qGreen(bone), 200);
    EXPECT_LT(qRed(bone), 60);
}

}  // namespace
