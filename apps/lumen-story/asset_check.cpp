// [SECTION] folders  [SECTION] who names a file  [SECTION] checking one request  [SECTION] the run
#include "asset_check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

#include "built_episode.h"
#include "content/asset_request_builder.h"
#include "content/mjpeg_holder.h"
#include "content/wav_reader.h"
#include "gameplay/wardrobe_scene.h"
#include "gameplay/wardrobe_view_model.h"
#include "platform/codec/image_decoder.h"
#include "platform/codec/jpeg_codec.h"
#include "state/game_state_model.h"
#include "story/macros.h"
#include "story/text_utils.h"
#include "story_texts.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

// Files of 4 bytes or fewer are what the loader reads as "known to be missing".
constexpr size_t kMarkerBytes = 4;

// [SECTION] folders

bool Inside(const fs::path& path, const fs::path& root) {
    // Compares whole path components, so /data/story2 is not inside /data/story, as a plain text
    // prefix test would have it. Nothing is resolved here, so both paths must already be
    // canonical; a path equal to the root counts as inside.
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

// A file of the content folder as the loader would read it: never through a link that leaves
// the folder.
struct ContentFiles {
    fs::path root;  // canonical content root: nothing outside it is read
    fs::path story;

    enum class State { Present, Missing, Outside, Unreadable };
    // The path is normalised, then its links are resolved, and only the resolved path is tested
    // against the root, before its size or content is looked at. Without `bytes` the answer rests
    // on type and size alone and the file is not opened, so Present then does not promise that it
    // can be read.
    State Look(const std::string& relative, std::vector<uint8_t>* bytes = nullptr) const {
        std::error_code error;
        fs::path path = (story / relative).lexically_normal();
        fs::path real = fs::weakly_canonical(path, error);
        // symlink_status does not follow the last link, so a link whose target lies elsewhere
        // still counts as an entry and gives Outside, while a path with no entry at all is
        // Missing.
        if (error || !Inside(real, root))
            return fs::exists(fs::symlink_status(path, error)) ? State::Outside : State::Missing;
        auto status = fs::status(real, error);
        if (error || !fs::is_regular_file(status)) return State::Missing;
        const auto size = fs::file_size(real, error);
        if (error) return State::Unreadable;
        if (size <= kMarkerBytes) return State::Missing;
        if (!bytes) return State::Present;
        auto text = ReadWholeFile(real.string());
        if (!text) return State::Unreadable;
        bytes->assign(text->begin(), text->end());
        return State::Present;
    }
};

// Turns the path a request names into the path of one picture size: "background/park.png" with
// "512" becomes "background/park_d512.png". A path without ".png" comes back unchanged, so both
// sizes then name the same file.
std::string Sized(const std::string& path, const char* size) {
    std::string out = path;
    size_t at = out.rfind(".png");
    if (at != std::string::npos) out.replace(at, 4, std::string("_d") + size + ".png");
    return out;
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is taken as the
// name. Only the last extension goes: "music/theme.a.wav" gives "theme.a".
std::string Stem(const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// [SECTION] who names a file

// The script line that makes an episode ask for a path: the tag or option that names it, else
// the first line the character speaks; 0 when only heroes.json names it.
class Namers {
public:
    // Walks the frames once and records the first line for each path, look and speaker, since
    // later mentions never replace an entry. The lines are copied out as numbers, so lookups do
    // not need the episode's frames any more.
    Namers(const BuiltEpisode& episode, GameStateModel& state) {
        for (const auto& f : episode.frames) {
            const int frameLine = episode.LineOfFrame(f->id);
            if (!f->actor.empty()) {
                if (Character* c = state.GetCharacterByName(f->actor))
                    speaks_.try_emplace(ToLowerText(c->path), frameLine);
            }
            for (const auto& m : f->macroses) {
                int line = episode.LineOfMacro(m.get());
                if (auto* b = dynamic_cast<BackgroundMacros*>(m.get())) {
                    // A background tag can lead to a still picture and to an animated version, so
                    // both paths get the tag's line.
                    Name("background/" + b->background + ".png", line);
                    Name("video/" + b->background + ".mjpeg", line);
                } else if (auto* k = dynamic_cast<CutSceneMacros*>(m.get())) {
                    Name("background/" + k->cutsceneName + ".png", line);
                } else if (auto* t = dynamic_cast<TitleMacros*>(m.get())) {
                    Name("background/" + t->background + ".png", line);
                } else if (auto* v = dynamic_cast<VideoMacros*>(m.get())) {
                    Name("video/" + v->videoLink + ".mjpeg", line);
                    Name("video/" + v->videoLink + ".wav", line);
                } else if (auto* s = dynamic_cast<SoundMacros*>(m.get())) {
                    Name("sound/" + s->sound + ".wav", line);
                } else if (auto* mu = dynamic_cast<MusicMacros*>(m.get())) {
                    Name("music/" + mu->music + ".wav", line);
                } else if (auto* c = dynamic_cast<ClothesChangeMacros*>(m.get())) {
                    // The default emotion has no line of its own: the line it sits on.
                    Look(state, c->hero, c->newData, line ? line : frameLine);
                }
            }
            for (const auto& c : f->choices) {
                if (!c) continue;
                // An option is located by its own line, not by the line of the frame that holds
                // it. Only item options and hero options name files here; the other types add
                // nothing.
                const int line = episode.LineOfOption(c.get());
                if (c->type == ChoiceType::ITEM) Name("items/" + c->itemTexture + ".png", line);
                if (c->type == ChoiceType::HERO) Look(state, c->character, c->updatedLook, line);
            }
        }
    }

    // Tries the exact path, then a character's look, then the character's first spoken line. For
    // "characters/anna/clothes/red.png" the slash after "anna" is at 15, so the character is
    // "anna" and the parts are "clothes" and "red"; a look "red" given to anna supplies the line.
    // The tables hold lower-case keys and the path is used as it comes, so it has to be lower case
    // to match.
    int LineFor(const std::string& path) const {
        auto it = names_.find(path);
        if (it != names_.end()) return it->second;
        // characters/{path}/{layer}/...: a look some line gives that character, else its first line.
        if (path.rfind("characters/", 0) != 0) return 0;
        const size_t slash = path.find('/', 11);
        const std::string character = path.substr(11, slash == std::string::npos ? std::string::npos : slash - 11);
        auto looks = looks_.find(character);
        if (looks != looks_.end() && slash != std::string::npos) {
            std::vector<std::string> parts = SplitText(path.substr(slash + 1), '/');
            if (!parts.empty()) parts.back() = Stem(parts.back());
            for (const auto& [value, line] : looks->second) {
                // The search starts at the second part because the first is the layer: a look that
                // happens to be called like a layer must not match every file of that layer.
                if (std::find(parts.begin() + 1, parts.end(), value) != parts.end()) return line;
            }
        }
        auto speaks = speaks_.find(character);
        return speaks == speaks_.end() ? 0 : speaks->second;
    }

private:
    // Mentions without a line are dropped rather than stored as 0, so that a later mention with a
    // real line can still fill the entry.
    void Name(std::string path, int line) {
        if (line > 0) names_.try_emplace(ToLowerText(path), line);
    }
    // Looks are filed under the character's path, not the name the script used, so an alias and
    // the main name share one list. A repeated value keeps its first line.
    void Look(GameStateModel& state, const std::string& hero, const std::string& value, int line) {
        Character* c = state.GetCharacterByName(hero);
        if (!c || line <= 0) return;
        auto& looks = looks_[ToLowerText(c->path)];
        const std::string v = ToLowerText(value);
        if (std::none_of(looks.begin(), looks.end(), [&](const auto& l) { return l.first == v; }))
            looks.emplace_back(v, line);
    }

    std::unordered_map<std::string, int> names_;
    // A vector and not a map, because LineFor takes the first look that matches and script order
    // has to survive.
    std::unordered_map<std::string, std::vector<std::pair<std::string, int>>> looks_;
    std::unordered_map<std::string, int> speaks_;
};

// [SECTION] checking one request

struct Checker {
    // Held by reference, so the ContentFiles object must outlive the checker.
    const ContentFiles& files;
    bool missingOnly = false;
    std::set<std::string> requested;  // relative paths the loader may read
    // Counts successful lookups, not distinct files: a file found for two requests is counted
    // twice.
    size_t checked = 0;

    // "" when fine; otherwise what is wrong.
    std::string Decodes(AssetType type, const std::vector<uint8_t>& bytes, const std::string& path) const {
        switch (type) {
            case AssetType::Texture: {
                auto image = ImageDecoder::Decode(bytes);
                return image ? "" : "does not decode as a picture: " + image.error();
            }
            case AssetType::Audio: {
                auto clip = WavReader::Read(bytes, path);
                return clip ? "" : "does not decode as WAV audio: " + clip.error();
            }
            case AssetType::FrameSequence: {
                MJPEGHolder holder(std::make_shared<const std::vector<uint8_t>>(bytes));
                int frames = 0;
                // Each frame is decoded, not just the first, and the check stops at the first bad
                // one. The count of good frames so far plus one is its number: after two good
                // frames the message says "frame 3".
                for (auto jpeg : holder.Frames()) {
                    auto picture = JpegCodec::Decode(jpeg);
                    if (!picture) return "frame " + std::to_string(frames + 1) + " does not decode: " + picture.error();
                    ++frames;
                }
                return frames ? "" : "holds no JPEG frame";
            }
            case AssetType::Text: return "";
        }
        return "";
    }

    // One file; nullopt when it is not there. Findings about the file itself go to `problems`.
    bool Read(const std::string& path, AssetType type, std::vector<std::string>& problems,
              std::optional<Image>* picture = nullptr) {
        // Recorded before the lookup, so a file that turns out broken or unreadable still counts
        // as asked for and is not listed again as unused.
        requested.insert(path);
        std::vector<uint8_t> bytes;
        // With missingOnly no buffer is passed, which keeps Look from reading the content.
        auto state = files.Look(path, missingOnly ? nullptr : &bytes);
        if (state == ContentFiles::State::Outside) {
            problems.push_back(path + " is a link that leaves the content folder: not read");
            return false;
        }
        if (state == ContentFiles::State::Unreadable) {
            problems.push_back(path + " cannot be read");
            return false;
        }
        if (state == ContentFiles::State::Missing) return false;
        ++checked;
        if (missingOnly) return true;
        if (type == AssetType::Texture && picture) {
            auto image = ImageDecoder::Decode(bytes);
            if (!image) {
                problems.push_back(path + " does not decode as a picture: " + image.error());
                // A picture that does not decode still returns true: the file is there, so Check
                // neither reports it as missing nor turns to the fallback. `picture` stays empty,
                // which also switches off the size comparison.
                return true;
            }
            *picture = std::move(*image);
            return true;
        }
        std::string wrong = Decodes(type, bytes, path);
        if (!wrong.empty()) problems.push_back(path + " " + wrong);
        return true;
    }

    // What is wrong with one request, as the loader would meet it with either picture size.
    std::vector<std::string> Check(const AssetRequest& request, bool optional = false) {
        // Pictures are looked up in both sizes, each size with its own try at the fallback; other
        // types have one file and one fallback. The texture branch returns before `optional` is
        // read, so a missing picture is always in the result, and a caller that does not mind has
        // to ignore it.
        std::vector<std::string> problems;
        if (request.Type == AssetType::Texture) {
            std::vector<std::string> missing;
            std::optional<Image> sizes[2];
            for (int s = 0; s < 2; ++s) {
                const char* size = s == 0 ? "512" : "1024";
                if (Read(Sized(request.Path, size), request.Type, problems, &sizes[s])) continue;
                if (!request.FallbackPath.empty() &&
                    Read(Sized(ToLowerText(request.FallbackPath), size), request.Type, problems, &sizes[s]))
                    continue;
                missing.push_back(Sized(request.Path, size));
            }
            // The missing text goes to the front, ahead of problems Read has already added for the
            // same request, such as a link that leaves the folder.
            if (missing.size() == 2) {
                std::string text = "missing: " + missing[0] + " and " + missing[1];
                if (!request.FallbackPath.empty())
                    text += " (nor the fallback " + ToLowerText(request.FallbackPath) + ")";
                problems.insert(problems.begin(), text);
            } else if (missing.size() == 1) {
                problems.insert(problems.begin(), "missing: " + missing[0] + " (the other size is there)");
            } else if (sizes[0] && sizes[1] &&
                       (sizes[0]->width != sizes[1]->width / 2 || sizes[0]->height != sizes[1]->height / 2)) {
                // The halves are integer divisions, so an odd big picture of 301x201 expects a
                // small one of 150x100. In missingOnly mode no picture is decoded and this
                // comparison does not run.
                problems.push_back(Sized(request.Path, "512") + " is " + std::to_string(sizes[0]->width) + "x" +
                                   std::to_string(sizes[0]->height) + ", not half of " + Sized(request.Path, "1024") +
                                   " (" + std::to_string(sizes[1]->width) + "x" + std::to_string(sizes[1]->height) +
                                   ")");
            }
            return problems;
        }
        if (Read(request.Path, request.Type, problems)) return problems;
        if (!request.FallbackPath.empty() && Read(ToLowerText(request.FallbackPath), request.Type, problems))
            return problems;
        if (!optional) problems.insert(problems.begin(), "missing: " + request.Path);
        return problems;
    }
};

// "none" is the value a frame keeps when nothing was said: the loader asks, finds nothing and
// shows or plays nothing, as intended.
bool IsNothingSaid(const AssetRequest& request) { return Stem(request.Path) == "none"; }

// [SECTION] the run

std::optional<fs::path> FindStoryFolder(const AssetCheckOptions& options, std::string& problem) {
    // Settles on one story folder: the content folder itself if it is a story, else the one named
    // in the options, else the one holding a given script, else the only one found. On failure
    // `problem` is set and nothing is returned.
    std::error_code error;
    fs::path content = fs::weakly_canonical(options.content, error);
    if (error || !fs::is_directory(content)) {
        problem = options.content + ": not a folder";
        return std::nullopt;
    }
    auto isStory = [](const fs::path& p) {
        std::error_code e;
        return fs::is_regular_file(p / "heroes.json", e) || fs::is_directory(p / "text", e);
    };
    if (isStory(content)) return content;
    // A content root: release/<root>/<story>/, or <root>/<story>/, or <story>/.
    std::vector<fs::path> stories;
    // A std::function because the lambda calls itself. Depth 0 lists the content folder, 1 lists
    // release/ and 2 lists <root>/, so release/<root>/<story>/ is the deepest layout found. Found
    // stories are not searched further.
    std::function<void(const fs::path&, int)> scan = [&](const fs::path& dir, int depth) {
        std::error_code e;
        for (fs::directory_iterator it(dir, e), end; !e && it != end; it.increment(e)) {
            // Linked folders are skipped, which keeps the scan from leaving the content folder or
            // going round in circles.
            if (it->is_symlink(e) || !it->is_directory(e)) continue;
            if (isStory(it->path()))
                stories.push_back(it->path());
            else if (depth < 2)
                scan(it->path(), depth + 1);
        }
    };
    scan(content, 0);
    std::sort(stories.begin(), stories.end());
    if (!options.story.empty()) {
        for (const auto& s : stories) {
            if (s.filename() == options.story) return s;
        }
        problem = options.content + ": no story folder '" + options.story + "'";
        return std::nullopt;
    }
    // The story whose text folder holds the script.
    for (const auto& script : options.scripts) {
        // The story paths come from a canonical folder without following links, so the script has
        // to be made canonical too before Inside can compare them.
        fs::path real = fs::weakly_canonical(script, error);
        for (const auto& s : stories) {
            if (!error && Inside(real, s)) return s;
        }
    }
    if (stories.size() == 1) return stories.front();
    problem = options.content + (stories.empty() ? ": holds no story folder (heroes.json or text/)"
                                                 : ": holds several stories; name one with --story");
    return std::nullopt;
}

struct EpisodeRequest {
    AssetRequest request;
    bool optional = false;  // read when it is there, never missed
};

std::vector<EpisodeRequest> EpisodeRequests(const BuiltEpisode& episode, GameStateModel& state,
                                            const std::string& tag) {
    // Both graphics settings: the small pictures, and the big ones with the animated backgrounds.
    std::vector<AssetRequest> requests = AssetRequestBuilder::BuildRequestsFromFrames(episode.frames, 0, &state, false);
    // Remembers where the small-picture requests end. Paths from that first part are needed
    // whatever the graphics setting; a frame sequence that appears only after it is optional.
    const size_t named = requests.size();
    for (auto& r : AssetRequestBuilder::BuildRequestsFromFrames(episode.frames, 0, &state, true))
        requests.push_back(std::move(r));
    requests.emplace_back("Text/" + tag + ".ink", AssetType::Text);
    requests.emplace_back("Text/" + tag + ".tsv", AssetType::Text);
    std::set<std::string> namedPaths;
    // Has to run before the loop below, which moves the requests away.
    for (size_t i = 0; i < named; ++i) namedPaths.insert(requests[i].Path);
    std::vector<EpisodeRequest> out;
    for (auto& r : AssetRequestBuilder::RemoveDuplicateRequests(std::move(requests))) {
        // A video asked for only because a background may move is optional.
        const bool optional = r.Type == AssetType::FrameSequence && !namedPaths.count(r.Path);
        out.push_back({std::move(r), optional});
    }
    return out;
}

}  // namespace

// Rebuilds the episode and reports each speaker once per line, even if several frames come from
// that line. The `file` of the findings is left empty for the caller to fill.
std::vector<AssetFinding> FindUnknownSpeakers(const std::string& script, const std::string& heroesJson) {
    std::vector<AssetFinding> out;
    GameStateModel state;
    // With a list that does not load every speaker would look unknown, so there are no findings at
    // all.
    if (Status loaded = state.LoadCharacterList(heroesJson); !loaded) return out;
    BuiltEpisode episode = BuildEpisodeWithLines(SplitScriptLines(script));
    std::set<std::pair<int, std::string>> seen;
    for (const auto& f : episode.frames) {
        const std::string speaker = TrimText(f->actor);
        if (speaker.empty() || speaker == "..." || state.GetCharacterByName(speaker)) continue;
        if (seen.insert({episode.LineOfFrame(f->id), speaker}).second)
            out.push_back({"", episode.LineOfFrame(f->id), true, UnknownSpeakerText(speaker)});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
    return out;
}

// Runs in three stages: the requests of each script, the wardrobe built from what all those
// scripts unlock, and then the files that neither stage asked for. The shared Checker ties them
// together, because its `requested` set grows in the first two and is read in the last.
AssetCheckResult CheckAssets(const AssetCheckOptions& options) {
    AssetCheckResult result;
    auto story = FindStoryFolder(options, result.problem);
    if (!story) {
        result.usable = false;
        return result;
    }
    result.storyFolder = story->string();
    std::error_code error;
    ContentFiles files;
    files.story = *story;
    // "../" from a story folder reaches the global root: that is the folder nothing may leave.
    files.root = story->parent_path();
    const std::string heroesPath = options.heroes.empty() ? (*story / "heroes.json").string() : options.heroes;
    auto heroes = ReadWholeFile(heroesPath);
    if (!heroes) {
        result.usable = false;
        result.problem = heroesPath + ": cannot read the file";
        return result;
    }
    GameStateModel state;
    // A list that does not load is a finding and not the end of the run, unlike a file that cannot
    // be read.
    if (Status loaded = state.LoadCharacterList(*heroes); !loaded) {
        result.findings.push_back({heroesPath, 0, true, "not a character list: " + loaded.error()});
    }
    Checker checker{files, options.missingOnly};
    // No script request names this file, so it is marked here to keep it out of the unused files.
    checker.requested.insert("heroes.json");

    // Scripts of the story folder count too: a file only another episode uses is not unused.
    std::vector<std::string> scripts = options.scripts;
    // Canonical paths, so that a script given as "./a.ink" is recognised when the text folder
    // lists it under its full path, and is not run a second time.
    std::set<std::string> given;
    for (const auto& s : scripts) given.insert(fs::weakly_canonical(s, error).string());
    if (!options.missingOnly) {
        for (fs::directory_iterator it(*story / "text", error), end; !error && it != end; it.increment(error)) {
            if (it->path().extension() == ".ink" && !given.count(fs::weakly_canonical(it->path(), error).string()))
                scripts.push_back(it->path().string());
        }
    }
    // Filled by the scripts of the whole loop, including those that are not reported on, since the
    // wardrobe collects unlocks across episodes.
    clothingCharData unlocked;
    for (const auto& script : scripts) {
        // Scripts added from the text folder run only for their side effects, the requested paths
        // and the unlocked clothes; their own problems are not reported.
        const bool report = given.count(fs::weakly_canonical(script, error).string()) > 0;
        auto text = ReadWholeFile(script);
        if (!text) {
            // An unreadable script is fatal only if the user named it; one found in the text
            // folder is passed over.
            if (report) {
                result.usable = false;
                result.problem = script + ": cannot read the file";
                return result;
            }
            continue;
        }
        // Each build clears the graph in FrameFormerService, so everything that reads this
        // episode's graph has to finish before the next turn of the loop.
        BuiltEpisode episode = BuildEpisodeWithLines(SplitScriptLines(*text));
        const std::string tag = Stem(fs::path(script).filename().string());
        Namers namers(episode, state);
        for (const auto& [request, optional] : EpisodeRequests(episode, state, tag)) {
            if (IsNothingSaid(request)) continue;
            if (report) ++result.requests;
            // Must come before the `report` test: the call is what marks the files as requested,
            // also for scripts that are not reported on.
            std::vector<std::string> problems = checker.Check(request, optional);
            if (!report) continue;
            for (const std::string& problem : problems) {
                const int line = namers.LineFor(request.Path);
                result.findings.push_back({line > 0 ? script : heroesPath, line, true, problem});
            }
        }
        const Character* mainCharacter = state.GetCharacterByPath("Main");
        for (const auto& f : episode.frames) {
            for (const auto& m : f->macroses) {
                if (auto* open = dynamic_cast<OpenClothesMacros*>(m.get())) {
                    clothingItemData item;
                    item.showName = open->showName;
                    item.path = open->clothing;
                    unlocked.AddDataToLayer(open->layer, item);
                } else if (auto* change = dynamic_cast<ClothesChangeMacros*>(m.get());
                           change && mainCharacter && ToLowerText(change->layer) == "facestate" &&
                           mainCharacter->IsCalled(change->hero)) {
                    // After the wardrobe, every face of the main character comes in the body
                    // and make-up the player chose there.
                    unlocked.FaceState.itemList.push_back({"", change->newData});
                }
            }
        }
    }
    // The wardrobe and unused-file stages need the scripts of every episode, which were not
    // gathered in this mode.
    if (options.missingOnly) {
        result.filesChecked = checker.checked;
        return result;
    }
    // The wardrobe shows the main character in every look the scripts unlock, on its own
    // background and music when the story has them.
    if (Character* main = state.GetCharacterByPath("Main")) {
        WardrobeViewModel::AddWardrobeLooks(unlocked);
        for (const AssetRequest& request : AssetRequestBuilder::BuildRequestsFromMainClothes(*main, unlocked)) {
            for (const std::string& problem : checker.Check(request))
                result.findings.push_back({heroesPath, 0, true, "wardrobe: " + problem});
        }
        // Marked by hand because the sheet is not among the requests checked above.
        checker.requested.insert("text/wardrobe.tsv");
        const WardrobeSceneEnvironment wardrobe;
        // The results of these two calls are dropped on purpose: a story may lack its own wardrobe
        // background or music, and the calls only mark the files as requested if they exist.
        checker.Check(AssetRequest("Background/" + wardrobe.background + ".png", AssetType::Texture), true);
        checker.Check(AssetRequest("Music/" + wardrobe.music + ".wav", AssetType::Audio), true);
    }
    // Files nothing asks for: the text sheets of every episode and the stat icons are the program's.
    for (fs::recursive_directory_iterator it(*story, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        // Kept apart from `error`, which controls the loop, so trouble with one entry does not end
        // the walk.
        std::error_code e;
        const fs::path relative = it->path().lexically_relative(*story);
        // The generic form uses forward slashes on every platform, as the requested paths do.
        const std::string name = relative.generic_string();
        if (it->is_symlink(e)) {
            fs::path real = fs::weakly_canonical(it->path(), e);
            if (e || !Inside(real, files.root)) {
                result.findings.push_back({name, 0, false, "a link that leaves the content folder: never read"});
                if (it->is_directory(e)) it.disable_recursion_pending();
                continue;
            }
        }
        if (!it->is_regular_file(e)) continue;
        if (name.rfind("text/", 0) == 0 || name.rfind("sprites/", 0) == 0 || checker.requested.count(name)) continue;
        result.findings.push_back({name, 0, false, "no episode asks for this file"});
    }
    result.filesChecked = checker.checked;
    // Stable, so findings with the same file and line stay in the order they were found; those
    // without a line come first within their file.
    std::stable_sort(result.findings.begin(), result.findings.end(),
                     [](const auto& a, const auto& b) { return std::tie(a.file, a.line) < std::tie(b.file, b.line); });
    return result;
}

}  // namespace lumen
