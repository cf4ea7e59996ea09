#include "cli/photo_report.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "cli/image_type.h"
#include "engine/imaging/imaging.h"
#include "session/core/session.h"

namespace halvorn::cli {

namespace {

std::int64_t FileBytes(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

const char* ContainerName(ImageContainer container) {
    switch (container) {
        case ImageContainer::Jpeg:
            return "jpeg";
        case ImageContainer::Png:
            return "png";
        case ImageContainer::Tiff:
            return "tiff";
        case ImageContainer::Bmp:
            break;
    }
    return "bmp";
}

/// Seconds rounded to milliseconds, so that the text stays short.
void Seconds(JsonWriter& json, double seconds) {
    json.Float(static_cast<float>(std::round(seconds * 1000.0) / 1000.0));
}

void WriteMessages(JsonWriter& json, const std::vector<LoggedMessage>& messages) {
    json.BeginArray();
    for (const LoggedMessage& m : messages) {
        json.BeginObject();
        json.Key("subject");
        json.String(m.subject);
        json.Key("text");
        json.String(m.text);
        json.EndObject();
    }
    json.EndArray();
}

void WriteInput(JsonWriter& json, const InputFacts& input) {
    json.BeginObject();
    json.Key("format");
    if (input.format.empty())
        json.Null();
    else
        json.String(input.format);
    json.Key("bytes");
    json.Int(input.bytes);
    if (input.read) {
        json.Key("width");
        json.Int(input.width);
        json.Key("height");
        json.Int(input.height);
        json.Key("bitsPerPixel");
        json.Int(input.bitsPerPixel);
        json.Key("dpiX");
        json.Float(static_cast<float>(input.dpiX));
        json.Key("dpiY");
        json.Float(static_cast<float>(input.dpiY));
        json.Key("resolutionRead");
        json.Bool(input.resolutionRead);
    }
    json.EndObject();
}

void WriteProcessed(JsonWriter& json, const ProcessedFacts& p) {
    if (!p.known) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Key("materialType");
    json.String(p.materialType);
    json.Key("material");
    json.String(p.material);
    json.Key("machine");
    json.String(p.machineMake);
    json.Key("model");
    json.String(p.machineModel);
    json.Key("machineDpi");
    json.Int(p.machineDpi);
    json.Key("imageDpi");
    json.Float(p.imageDpi);
    json.Key("width");
    json.Int(p.width);
    json.Key("height");
    json.Int(p.height);
    json.EndObject();
}

void WriteOutput(JsonWriter& json, const WrittenFile& f) {
    json.BeginObject();
    json.Key("kind");
    json.String(f.kind);
    json.Key("path");
    json.String(f.path);
    json.Key("format");
    json.String(f.format);
    json.Key("bytes");
    json.Int(f.bytes);
    if (f.width > 0) {
        json.Key("width");
        json.Int(f.width);
        json.Key("height");
        json.Int(f.height);
        json.Key("bitsPerPixel");
        json.Int(f.bitsPerPixel);
    }
    json.Key("seconds");
    Seconds(json, f.seconds);
    json.EndObject();
}

}  // namespace

PhotoReport::PhotoReport(std::string photoArgument) : photo(std::move(photoArgument)) {}

void PhotoReport::Start() {
    started_ = true;
    start_ = Clock::now();
    last_ = start_;
}

double PhotoReport::Lap(const std::string& step) {
    if (!started_)
        Start();
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    for (auto& [name, total] : timings_) {
        if (name == step) {
            total += seconds;
            return seconds;
        }
    }
    timings_.emplace_back(step, seconds);
    return seconds;
}

double PhotoReport::Elapsed() const {
    if (!started_)
        return 0.0;
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

void PhotoReport::AddSection(std::string key, SectionWriter write) {
    for ([[maybe_unused]] const auto& [name, writer] : sections_)
        assert(name != key && "a section is added once");
    sections_.emplace_back(std::move(key), std::move(write));
}

double EndStep(PhotoReport& report, Console& console, const std::string& step,
               const std::string& detail) {
    const double seconds = report.Lap(step);
    if (console.Verbose()) {
        char time[32];
        std::snprintf(time, sizeof time, "%.3f s", seconds);
        console.Detail(report.photo,
                       step + " " + time + (detail.empty() ? "" : " (" + detail + ")"));
    }
    return seconds;
}

InputFacts ReadInputFacts(const std::string& path) {
    InputFacts facts;
    facts.format = std::string(ImageTypeOfFile(path).format);
    facts.bytes = FileBytes(path);
    ImageInfo info;
    if (ReadImageInfo(path, info).Ok()) {
        facts.read = true;
        facts.width = info.width;
        facts.height = info.height;
        facts.bitsPerPixel = info.bitsPerPixel;
        facts.dpiX = info.dpiX;
        facts.dpiY = info.dpiY;
        facts.resolutionRead = info.resolutionRead;
    }
    return facts;
}

ProcessedFacts DescribeSession(const Session& session) {
    const AppSettings& s = session.WorkingSettings();
    ProcessedFacts p;
    p.known = true;
    p.materialType = s.material.type;
    p.material = s.material.name;
    p.machineMake = s.machineName;
    p.machineModel = s.model.name;
    p.machineDpi = s.model.dpi;
    p.imageDpi = s.params.imageDpiX;
    p.width = session.ImageWidth();
    p.height = session.ImageHeight();
    return p;
}

WrittenFile DescribeWrittenFile(std::string kind, const std::string& path, bool isImage) {
    WrittenFile file;
    file.kind = std::move(kind);
    file.path = path;
    file.bytes = FileBytes(path);
    if (isImage) {
        file.format = ContainerName(ContainerForPath(path));
        ImageInfo info;
        if (ReadImageInfo(path, info).Ok()) {
            file.width = info.width;
            file.height = info.height;
            file.bitsPerPixel = info.bitsPerPixel;
        }
    } else {
        std::string extension = std::filesystem::path(path).extension().string();
        file.format = extension.empty() ? extension : extension.substr(1);
    }
    return file;
}

void WritePhotoJson(JsonWriter& json, const PhotoReport& report) {
    json.BeginObject();
    json.Key("photo");
    json.String(report.photo);
    json.Key("path");
    json.String(report.path);
    json.Key("ok");
    json.Bool(report.ok);
    json.Key("input");
    WriteInput(json, report.input);
    json.Key("processed");
    WriteProcessed(json, report.processed);
    json.Key("outputs");
    json.BeginArray();
    for (const WrittenFile& f : report.outputs)
        WriteOutput(json, f);
    json.EndArray();
    json.Key("warnings");
    WriteMessages(json, report.messages.warnings);
    json.Key("errors");
    WriteMessages(json, report.messages.errors);
    json.Key("timings");
    json.BeginObject();
    for (const auto& [step, seconds] : report.Timings()) {
        json.Key(step);
        Seconds(json, seconds);
    }
    json.Key("total");
    Seconds(json, report.Elapsed());
    json.EndObject();
    for (const auto& [key, write] : report.Sections()) {
        json.Key(key);
        write(json);
    }
    json.EndObject();
}

}  // namespace halvorn::cli
