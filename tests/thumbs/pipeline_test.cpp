#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "mDialogs/pages/thumbnail_pipeline.h"

namespace {

TEST(ThumbnailPipeline, HandsOutPicturesInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        QImage img(40 + i * 10, 30, QImage::Format_RGB888);
        img.fill(QColor(i * 20, 0, 0));
        const QString path = dir.filePath(QString("p%1.%2").arg(i).arg(i % 2 ? "bmp" : "jpg"));
        ASSERT_TRUE(img.save(path, i % 2 ? "BMP" : "JPG"));
        paths.push_back(path.toStdString());
    }
    thumbs::ThumbnailPipeline pipeline(paths, 2, 8, 90, thumbs::ZoomMode::BiLinear, Qt::white, 2);
    for (int i = 2; i < 10; ++i) {
        auto t = pipeline.next(10000);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->index, i);
        EXPECT_TRUE(t->ok) << t->error;
        EXPECT_EQ(t->picture_width, 40 + i * 10);
        const thumbs::ThumbSize s = thumbs::thumbnail_size(40 + i * 10, 30, 90);
        EXPECT_EQ(t->thumb.size(), QSize(s.w, s.h));
    }
    EXPECT_FALSE(pipeline.next(10).has_value());
    EXPECT_TRUE(pipeline.finished());
}

}  // namespace
