#include "cli/photo_report.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <thread>

namespace halvorn::cli {
namespace {

QJsonObject Parse(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

std::string Written(const PhotoReport& report) {
    JsonWriter json(JsonWriter::Layout::OneLine);
    WritePhotoJson(json, report);
    return json.Text();
}

TEST(PhotoReport, StandardKeysThenTheAddedSectionsInOrder) {
    PhotoReport report("cat.jpg");
    report.AddSection("zeta", [](JsonWriter& json) { json.Int(7); });
    report.AddSection("alpha", [](JsonWriter& json) {
        json.BeginObject();
        json.Key("dpi");
        json.Int(318);
        json.EndObject();
    });
    const std::string text = Written(report);
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;

    const QJsonObject object = Parse(text);
    EXPECT_EQ(object.keys().size(), 11);
    EXPECT_EQ(object["zeta"].toInt(), 7);
    EXPECT_EQ(object["alpha"].toObject()["dpi"].toInt(), 318);
    // The standard keys first, in their documented order, the sections after them.
    std::size_t last = 0;
    for (const char* key : {"photo", "path", "ok", "input", "processed", "outputs", "warnings",
                            "errors", "timings", "zeta", "alpha"}) {
        const std::size_t at = text.find(std::string("\"") + key + "\": ");
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
}

TEST(PhotoReport, LapsOfOneStepAddUpAndAPhotoNeverStartedTookNoTime) {
    PhotoReport never("gone.jpg");
    EXPECT_EQ(never.Elapsed(), 0.0);
    const QJsonObject unread = Parse(Written(never));
    EXPECT_TRUE(unread["processed"].isNull());
    EXPECT_TRUE(unread["input"].toObject()["format"].isNull());
    EXPECT_FALSE(unread["input"].toObject().contains("width"));
    EXPECT_EQ(unread["timings"].toObject().keys(), QStringList{"total"});
    EXPECT_EQ(unread["timings"].toObject()["total"].toDouble(), 0.0);

    PhotoReport report("cat.jpg");
    report.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double open = report.Lap("open");
    const double first = report.Lap("save");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double second = report.Lap("save");
    EXPECT_GE(open, 0.004);
    EXPECT_GE(second, 0.004);
    ASSERT_EQ(report.Timings().size(), 2u);
    EXPECT_EQ(report.Timings()[0].first, "open");
    EXPECT_EQ(report.Timings()[1].first, "save");
    EXPECT_DOUBLE_EQ(report.Timings()[1].second, first + second);
    EXPECT_GE(report.Elapsed(), open + first + second);
}

}  // namespace
}  // namespace halvorn::cli
