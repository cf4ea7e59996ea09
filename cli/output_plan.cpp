#include "cli/output_plan.h"

#include <filesystem>

#include "session/core/save_naming.h"

namespace halvorn::cli {

OutputPlan PlanOutputs(const CliOptions& options, const std::string& imagePath,
                       const AppSettings& settings) {
    OutputPlan plan;
    for (int i = 0; i < kImageKindCount; ++i) {
        if (options.imagePaths[static_cast<std::size_t>(i)])
            plan.images.push_back({static_cast<ImageKind>(i), *options.imagePaths[i]});
    }
    if (options.outFolder) {
        std::vector<FormatRequest> formats = options.formats;
        if (formats.empty())
            formats.push_back({ImageKind::Engraved, {}});
        std::string folder = *options.outFolder;
        if (folder.back() != '/')
            folder += '/';
        for (const FormatRequest& f : formats) {
            const SaveProposal proposal = ProposeSave(f.kind, imagePath, settings);
            std::string extension = f.extension;
            if (extension.empty())
                extension = proposal.defaultExtension;
            if (extension.empty())
                extension = "bmp";
            plan.images.push_back({f.kind, folder + proposal.fileName + "." + extension});
        }
    }
    plan.parameters = options.exportParams;
    plan.session = options.saveSession;
    plan.report = options.reportPath;
    plan.gcode = options.gcodePath;
    return plan;
}

std::string CanonicalPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    if (error)
        canonical = std::filesystem::absolute(path, error).lexically_normal();
    return canonical.string();
}

std::vector<std::string> CheckOutputs(const OutputPlan& plan, const std::set<std::string>& inputs,
                                      const std::set<std::string>& written, bool force) {
    std::vector<std::string> paths;
    for (const PlannedImage& image : plan.images)
        paths.push_back(image.path);
    if (plan.parameters)
        paths.push_back(*plan.parameters);
    if (plan.session)
        paths.push_back(*plan.session);
    if (plan.report)
        paths.push_back(*plan.report);
    if (plan.gcode)
        paths.push_back(*plan.gcode);

    std::vector<std::string> problems;
    std::set<std::string> planned;
    for (const std::string& path : paths) {
        if (path == "-")
            continue;  // the standard output
        const std::string canonical = CanonicalPath(path);
        std::error_code error;
        if (inputs.count(canonical)) {
            problems.push_back(path + ": is a file this run reads; it is never written over");
        } else if (written.count(canonical) || planned.count(canonical)) {
            problems.push_back(path + ": would be written twice by this run");
        } else if (std::filesystem::is_directory(canonical, error)) {
            problems.push_back(path + ": is a folder");
        } else if (const auto status = std::filesystem::status(canonical, error);
                   std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
            // A device or a pipe is never replaced, also with --force.
            problems.push_back(path + ": is not a regular file");
        } else if (!force &&
                   std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
            problems.push_back(path + ": exists (give --force to overwrite it)");
        }
        planned.insert(canonical);
    }
    return problems;
}

}  // namespace halvorn::cli
