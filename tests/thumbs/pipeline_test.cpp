/*
 * Checks thumbs::ThumbnailPipeline, built over a list of picture paths, a first index, a count, a
 * thumbnail size, a zoom mode and a background. The Pipeline fixture fills a temporary folder with
 * pictures, some deliberately damaged. Results are pulled with next(timeout), which must hand them
 * out in index order, clamp the range to the list and hand out nothing after stop().
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QImage>
#include <QTemporaryDir>

#include "mDialogs/pages/thumbnail_pipeline.h"

namespace {

class Pipeline : public ::testing::Test {
protected:
    // Pictures 40 + 10 i wide, 30 high, JPEG and BMP in turn; the ones in
    // `damaged` are text files with a picture's name.
    std::vector<std::string> folder(int count, std::initializer_list<int> damaged = {})
    {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            // Odd indexes are BMP files, even ones JPEG.
            const QString path = dir.filePath(QString("p%1.%2").arg(i).arg(i % 2 ? "bmp" : "jpg"));
            if (std::find(damaged.begin(), damaged.end(), i) != damaged.end()) {
                std::ofstream(path.toStdString()) << "not a picture";
            } else {
                QImage img(40 + i * 10, 30, QImage::Format_RGB888);
                img.fill(QColor(i * 20, 0, 0));
                EXPECT_TRUE(img.save(path, i % 2 ? "BMP" : "JPG"));
            }
            paths.push_back(path.toStdString());
        }
        return paths;
    }
    QTemporaryDir dir;
};

TEST_F(Pipeline, HandsOutTheRangeInOrderWithDamagedPicturesInTheirPlace)
{
    for (thumbs::ZoomMode mode : {thumbs::ZoomMode::ReSampling, thumbs::ZoomMode::BiLinear}) {
        // Indexes 2 to 9 of twelve; the damaged 4 and 7 must still arrive in their place, with ok
        // false.
        thumbs::ThumbnailPipeline pipeline(folder(12, {4, 7}), 2, 8, 90, mode, Qt::white, 2);
        for (int i = 2; i < 10; ++i) {
            auto t = pipeline.next(30000);
            ASSERT_TRUE(t.has_value());
            EXPECT_EQ(t->index, i);
            if (i == 4 || i == 7) {
                EXPECT_FALSE(t->ok);
                EXPECT_FALSE(t->error.empty());
                continue;
            }
            EXPECT_TRUE(t->ok) << t->error;
            EXPECT_EQ(t->picture_width, 40 + i * 10);
            // The expected size comes from thumbnail_size, which is checked on its own elsewhere.
            const thumbs::ThumbSize s = thumbs::thumbnail_size(40 + i * 10, 30, 90);
            EXPECT_EQ(t->thumb.size(), QSize(s.w, s.h));
        }
        EXPECT_TRUE(pipeline.finished());
        EXPECT_FALSE(pipeline.next(10).has_value());
    }
}

TEST_F(Pipeline, RangeIsClampedToTheList)
{
    const struct {
        int first, count, handed;
    } cases[] = {{0, 0, 0}, {3, 10, 2}, {5, 1, 0}, {9, 4, 0}, {-2, 2, 2}};
    const auto paths = folder(5);
    for (const auto& c : cases) {
        thumbs::ThumbnailPipeline pipeline(paths, c.first, c.count, 90, thumbs::ZoomMode::ReSampling, Qt::white, 2);
        int handed = 0;
        while (pipeline.next(30000))
            ++handed;
        EXPECT_EQ(handed, c.handed) << c.first << "+" << c.count;
        EXPECT_TRUE(pipeline.finished());
    }
}

TEST_F(Pipeline, AfterStopNothingMoreIsHandedOut)
{
    thumbs::ThumbnailPipeline pipeline(folder(20), 0, 20, 90, thumbs::ZoomMode::BiLinear, Qt::white, 2);
    ASSERT_TRUE(pipeline.next(30000).has_value());
    pipeline.stop();
    EXPECT_FALSE(pipeline.next(1000).has_value());
    // Stopping before the end leaves the pipeline not finished.
    EXPECT_FALSE(pipeline.finished());
}

}  // namespace
