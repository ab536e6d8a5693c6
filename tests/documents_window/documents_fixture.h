#pragma once
// A started main window plus a folder of files made by the test: pictures,
// skeleton files and the helpers that save and open them through the
// scripted dialogs.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <span>

#include "documents/skeleton_codec.h"
#include "form_fixture.h"
#include "jpeg_samples.h"

namespace zolt::testing_support {

inline QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void write_all(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

inline QByteArray as_bytes(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

inline std::vector<std::uint8_t> as_vector(const QByteArray& b)
{
    return std::vector<std::uint8_t>(b.begin(), b.end());
}

// Three bones, two of them meeting, one end off the left edge, one torque.
inline Model sample_model()
{
    Model m;
    m.bone_count = 3;
    auto set = [&](int n, float x1, float y1, float x2, float y2, int width, std::uint32_t color) {
        TBone& b = m.bones[std::size_t(n)];
        b.x[1] = x1, b.y[1] = y1, b.x[2] = x2, b.y[2] = y2;
        b.width = width;
        b.color = color;
    };
    set(1, 100, 100, 150, 100, 5, 0x0000FF);
    set(2, 150, 100, 150, 160, 10, 0x00FF00);
    set(3, -3, 20, 40, 70, 2, 0xFFFFFF);
    m.bones[1].fixed[1] = true;
    m.bones[2].contact = true;
    m.torque_count = 1;
    m.torques[1] = {1, 2, 2, 1, 3};
    m.settings.base_color = 0x123456;
    m.settings.base_width = 10;
    m.settings.gravity = 3;
    m.settings.friction = true;
    m.settings.resistance = true;
    m.settings.damping = 0.999f;
    m.settings.edge_bounce = true;
    m.settings.speed = 2;
    return m;
}

inline RandomWords fixed_random()
{
    return [n = 12345u]() mutable { return n = n * 1664525u + 1013904223u; };
}

struct DocumentsFixture : FormFixture {
    QTemporaryDir work;

    QString path(const QString& name) const { return work.path() + "/" + name; }

    QByteArray write_jpeg(const QString& name, int w, int h, int seed = 1)
    {
        const QByteArray bytes = as_bytes(sample_jpeg(w, h, seed));
        write_all(path(name), bytes);
        return bytes;
    }

    // A skeleton file as the codec writes it.
    QByteArray write_skeleton(const QString& name, const Model& m, int w, int h, const QByteArray& background = {})
    {
        const auto bg = as_vector(background);
        const QByteArray bytes = as_bytes(encode_skeleton(m, w, h, bg, fixed_random()));
        write_all(path(name), bytes);
        return bytes;
    }

    // Sizes of the client area take effect on a shown window.
    TForm1& start_shown()
    {
        TForm1& f = start();
        f.show();
        return f;
    }

    void save_as(const QString& file)
    {
        prompts.expect(PromptKind::SaveFile, file);
        form->file1_save_click();
    }

    void open(const QString& file)
    {
        prompts.expect(PromptKind::OpenFile, file);
        form->file1_open_Click();
    }

    QByteArray background_bytes() const { return as_bytes(form->bg_picture.bytes()); }
    QImage background_image() const { return form->DXDraw3.Surface().image(); }
};

}  // namespace zolt::testing_support
