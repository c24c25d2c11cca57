/*
 * Builds an episode from script lines and notes which source line each piece came from. The graph
 * lives in static storage of FrameFormerService, so a build starts by clearing it and only the
 * latest episode is there. Lines are collected between constructing the frames and running the
 * passes, keyed by object address. The file helpers supply the text and its lines.
 */
#include "built_episode.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "story/text_utils.h"
#include "story/tokenization_service.h"

namespace lumen {

// Searches the shared graph, not this object's `frames`, so it answers for the latest build.
const StoryFrame* BuiltEpisode::Find(int32_t id) const {
    auto f = FrameFormerService::FindFrame(id);
    return f.get();
}

const SectionHead* BuiltEpisode::SectionOfLine(int line) const {
    auto it = std::upper_bound(sections.begin(), sections.end(), line,
                               [](int l, const SectionHead& h) { return l < h.line; });
    return it == sections.begin() ? nullptr : &*std::prev(it);
}

BuiltEpisode BuildEpisodeWithLines(std::vector<std::string> lines) {
    BuiltEpisode out;
    FrameFormerService::CleanAllData();
    TokenizationService ts;
    ts.strings = std::move(lines);
    ts.Tokenization();
    // Goes from token to processed string to source line, and turns the 0-based line into a
    // 1-based one: a stored 8 gives 9. A break in the chain gives 0.
    auto tokenLine = [&](int k) {
        if (k < 0 || size_t(k) >= ts.tokenStringIndex.size()) return 0;
        const int processed = ts.tokenStringIndex[size_t(k)];
        return processed >= 0 && size_t(processed) < ts.stringSourceLines.size()
                   ? ts.stringSourceLines[size_t(processed)] + 1
                   : 0;
    };
    FrameFormerService ff;
    ff.ConstructFrames();
    // Before any merge every tag and option still sits on the frame made for its own line.
    out.frameLines.assign(size_t(std::max(FrameFormerService::frameCount, 0)), 0);
    for (int32_t id = 0; id < FrameFormerService::frameCount; ++id)
        out.frameLines[size_t(id)] = tokenLine(FrameFormerService::TokenOfFrame(id));
    for (const auto& f : FrameFormerService::frames) {
        if (f->type == FrameType::TEXT) out.textLines.push_back({out.LineOfFrame(f->id), f->actor, f->line});
        for (const auto& m : f->macroses) out.macroLines.emplace(m.get(), out.LineOfFrame(f->id));
        for (const auto& c : f->choices) out.optionLines.emplace(c.get(), out.LineOfFrame(c->exitFrame));
        for (const auto& v : f->variableChanges) out.changeLines.emplace(v.get(), out.LineOfFrame(f->id));
        for (const auto& b : f->branchConditions) out.conditionLines.emplace(b.get(), out.LineOfFrame(f->id));
    }
    for (size_t k = 0; k < ts.tokenList.size(); ++k) {
        const tokenEntry& t = ts.tokenList[k];
        if (t.token == Tokens::SECTION && !t.parameters.empty())
            out.sections.push_back({tokenLine(int(k)), t.parameters[0]});
    }
    ff.RunPasses();
    out.frames = FrameFormerService::frames;
    return out;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    // Opened at the end so that tellg gives the size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    std::string text(size_t(size), '\0');
    in.seekg(0);
    if (size > 0 && !in.read(text.data(), size)) return std::nullopt;
    // Editors may save a byte order mark; the game's text decoding drops it, and so do we.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return text;
}

std::vector<std::string> SplitScriptLines(std::string_view text) { return SplitText(text, '\n'); }

}  // namespace lumen
