/*
 * Answers an editor's requests about open scripts and sends it diagnostics. Handle sorts a message
 * into Request or Notification; notifications change the documents in open_, and requests read
 * them through a ScriptIndex that is built on demand and dropped when the text changes. Columns
 * are bytes inside and are converted to the agreed encoding on the way in and out. Opening a
 * script checks it at once, while a change just sets a due time, so the caller must ask NextDue
 * and call RunDue. Apart from exit, a message has no effect until initialize has come.
 */
#include "lsp_server.h"

// [SECTION] helpers  [SECTION] messages  [SECTION] documents and diagnostics
// [SECTION] going to and finding  [SECTION] completion and hover  [SECTION] renaming

#include <algorithm>
#include <future>
#include <set>
#include <system_error>
#include <unordered_map>

#include "platform/files.h"
#include "state/character_list.h"
#include "story/story_checker.h"
#include "story/text_utils.h"
#include "story_texts.h"
#include "tag_catalogue.h"

namespace lumen {
namespace fs = std::filesystem;

// [SECTION] helpers

namespace {

constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
// CompletionItemKind, SymbolKind and InsertTextFormat of the protocol.
constexpr int kCompletionModule = 9;
constexpr int kCompletionVariable = 6;
constexpr int kCompletionValue = 12;
constexpr int kCompletionKeyword = 14;
constexpr int kSymbolNamespace = 3;
constexpr int kSymbolFunction = 12;
constexpr int kSnippet = 2;

const char* const kLayers[] = {"bodytype", "bodystate", "facestate", "makeup", "trinkets",
                               "clothes",  "hairtype",  "hairstate", "scar"};

std::optional<fs::path> PathOfUri(const std::string& uri) {
    const std::string prefix = "file://";
    if (uri.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::string path;
    for (size_t i = prefix.size(); i < uri.size(); ++i) {
        // A percent sign without two hex digits behind it is kept as it is, so stoi is not handed
        // something it would throw on.
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
            path += char(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    if (path.empty() || path[0] != '/') return std::nullopt;
    return fs::path(path);
}

// Returns null for a missing key and also for a value that is no object, so lookups can be chained
// on whatever the client sent. The pointer reaches into the given object and lasts no longer than
// it.
const Json* Member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> StringAt(const Json& object, const char* key) {
    const Json* value = Member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<LspPosition> PositionIn(const Json& params) {
    const Json* position = Member(params, "position");
    if (!position) return std::nullopt;
    const Json* line = Member(*position, "line");
    const Json* character = Member(*position, "character");
    if (!line || !character || !line->is_number_integer() || !character->is_number_integer()) return std::nullopt;
    return LspPosition{line->get<int64_t>(), character->get<int64_t>()};
}

// Gives nothing when there is no range, which DidChange takes to mean that the text is the whole
// script.
std::optional<LspRange> RangeIn(const Json& change) {
    const Json* range = Member(change, "range");
    if (!range) return std::nullopt;
    LspRange out;
    for (auto [key, into] : {std::pair{"start", &out.start}, std::pair{"end", &out.end}}) {
        const Json* p = Member(*range, key);
        const Json* line = p ? Member(*p, "line") : nullptr;
        const Json* character = p ? Member(*p, "character") : nullptr;
        if (!line || !character || !line->is_number_integer() || !character->is_number_integer()) return std::nullopt;
        *into = {line->get<int64_t>(), character->get<int64_t>()};
    }
    return out;
}

// The "knot" of a divert written "knot.part": it names a section of its own, though the
// engine goes by the part after the dot alone.
struct KnotPart {
    ScriptSpan span;
    std::string name;
    /// Where the dot stands in the line.
    size_t dot = 0;
};

// For "-> roof.top", with the divert's span starting at column 3, the dot is at column 7 and the
// span of "roof" is 3 to 7. The last dot counts, blanks before it stay out of the span, and a
// divert with nothing before the dot has no knot part.
std::optional<KnotPart> KnotPartOf(std::string_view line, const ScriptSpan& divert) {
    const std::string_view written = line.substr(divert.start, divert.end - divert.start);
    const size_t dot = written.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    size_t to = divert.start + dot;
    while (to > divert.start && (line[to - 1] == ' ' || line[to - 1] == '\t')) --to;
    std::string name = SqueezeText(line.substr(divert.start, to - divert.start));
    if (name.empty()) return std::nullopt;
    // The dot's place is kept apart from the span's end, as blanks may lie between them and a
    // cursor there still counts as on the knot.
    return KnotPart{{divert.line, divert.start, to}, std::move(name), divert.start + dot};
}

// Stitches are passed over, so one with the same name as a knot is not taken for it. With two
// knots of one name the first wins.
const ScriptSection* KnotNamed(const ScriptIndex& index, const std::string& name) {
    for (const ScriptSection& head : index.sections) {
        if (!head.stitch && head.name == name) return &head;
    }
    return nullptr;
}

/// The section a divert names at byte `column`: on "knot" of "knot.part" that section, when
/// there is one, else the one the divert reaches.
const ScriptSection* SectionOfDivert(const ScriptIndex& index, std::string_view line, const DivertUse& divert,
                                     size_t column) {
    if (const std::optional<KnotPart> knot = KnotPartOf(line, divert.span); knot && column < knot->dot) {
        if (const ScriptSection* head = KnotNamed(index, knot->name)) return head;
    }
    return index.Resolve(divert.target);
}

// Rename asks this before it writes a name into the head and its diverts. An empty name fails, as
// does one with a blank, a line break or one of the signs listed. Letters outside ASCII pass,
// since their UTF-8 bytes match none of them.
bool IsSectionName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '=' || c == '#' || c == ':' || c == '/' || c == '{' || c == '}' || c == '[' ||
            c == ']' || c == ',' || c == '\r' || c == '\n')
            return false;
    }
    return true;
}

}  // namespace

// The id is echoed so that the client can match the error to its request; callers pass null when
// the message gave no usable id.
Json RpcErrorResponse(const Json& id, RpcError code, const std::string& message) {
    Json error = Json::object();
    error["code"] = int32_t(code);
    error["message"] = message;
    Json out = Json::object();
    out["jsonrpc"] = "2.0";
    out["id"] = id;
    out["error"] = std::move(error);
    return out;
}

// One open script and what is derived from its text. open_ holds it by pointer, so references to
// it stay valid when other scripts are opened or closed.
struct LspServer::Open {
    explicit Open(LspDocument d) : document(std::move(d)) {}
    LspDocument document;
    std::optional<ScriptIndex> index;  // none after a change, until asked for
    std::optional<double> checkDue;
};

struct LspServer::Heroes {
    fs::file_time_type modified;
    CharacterList list;
    // Stays false when the file could not be read or parsed. The entry is kept all the same, so a
    // broken file is not read again until its modification time changes.
    bool usable = false;
    /// Every name and alias in lower case, as the game compares them.
    std::set<std::string, std::less<>> names;
    bool Knows(const std::string& speaker) const { return names.count(ToLowerText(speaker)) > 0; }
};

LspServer::LspServer(std::function<void(const Json&)> send, Options options)
    : send_(std::move(send)), options_(std::move(options)) {}

LspServer::LspServer(std::function<void(const Json&)> send) : LspServer(std::move(send), Options{}) {}

// Defined here, where Open and Heroes are complete: a unique_ptr cannot destroy a type that is
// merely declared.
LspServer::~LspServer() = default;

// [SECTION] messages

void LspServer::HandleUnreadable(const std::string& why) {
    send_(RpcErrorResponse(nullptr, RpcError::ParseError, why));
}

void LspServer::Handle(const Json& message, double now) {
    if (!message.is_object()) {
        send_(RpcErrorResponse(nullptr, RpcError::InvalidRequest, "a message must be a JSON object"));
        return;
    }
    const Json* id = Member(message, "id");
    const std::optional<std::string> method = StringAt(message, "method");
    // Null is accepted as an id, so a message with a null id is treated as a request and gets an
    // answer. What makes a request is that the key is there, not its value.
    const bool validId = id && (id->is_string() || id->is_number_integer() || id->is_null());
    if (!method) {
        // A response from the client (we send no requests), or nonsense.
        if (!id || !(Member(message, "result") || Member(message, "error")))
            send_(RpcErrorResponse(validId ? *id : Json(nullptr), RpcError::InvalidRequest,
                                   "a request needs a \"method\""));
        return;
    }
    if (id && !validId) {
        send_(RpcErrorResponse(nullptr, RpcError::InvalidRequest, "\"id\" must be a number or a string"));
        return;
    }
    const Json* paramsIn = Member(message, "params");
    const Json params = paramsIn ? *paramsIn : Json::object();
    try {
        // A notification has no id and must not be answered, so an exception from one is dropped.
        if (id) {
            Request(*id, *method, params);
        } else {
            Notification(*method, params, now);
        }
    } catch (const std::exception& e) {
        // Bad values in a message (a number where text belongs) must not end the server.
        if (id) send_(RpcErrorResponse(*id, RpcError::InternalError, e.what()));
    }
}

// Each path ends in one reply or one error, or in an exception that Handle turns into an error.
// The checks go from general to special: the state of the session, the method's name, the
// document, the position.
void LspServer::Request(const Json& id, const std::string& method, const Json& params) {
    auto reply = [&](Json result) {
        Json out = Json::object();
        out["jsonrpc"] = "2.0";
        out["id"] = id;
        out["result"] = std::move(result);
        send_(out);
    };
    if (method == "initialize") {
        if (initialized_) return send_(RpcErrorResponse(id, RpcError::InvalidRequest, "already initialized"));
        initialized_ = true;
        return reply(Initialize(params));
    }
    if (!initialized_) return send_(RpcErrorResponse(id, RpcError::ServerNotInitialized, "initialize comes first"));
    if (shutdown_) return send_(RpcErrorResponse(id, RpcError::InvalidRequest, "the server is shutting down"));
    if (method == "shutdown") {
        shutdown_ = true;
        return reply(nullptr);
    }
    // Unknown methods are turned away before the parameters are looked at, so they get
    // MethodNotFound and not a complaint about a missing uri. A method added below must be listed
    // here as well.
    static const std::set<std::string> kOnDocuments = {
        "textDocument/definition", "textDocument/references", "textDocument/documentSymbol", "textDocument/completion",
        "textDocument/hover",      "textDocument/rename",     "textDocument/prepareRename",
    };
    if (!kOnDocuments.count(method)) {
        return send_(RpcErrorResponse(id, RpcError::MethodNotFound, "no method " + method));
    }
    const Json* document = Member(params, "textDocument");
    if (!document || !StringAt(*document, "uri"))
        return send_(RpcErrorResponse(id, RpcError::InvalidParams, "\"textDocument.uri\" is missing"));
    const std::optional<LspPosition> at = PositionIn(params);
    if (!at && method != "textDocument/documentSymbol")
        return send_(RpcErrorResponse(id, RpcError::InvalidParams, "\"position\" is missing"));
    Open* open = Find(params);
    // The methods whose answer is a list give an empty one for an unknown script; the others give
    // null.
    const bool listAnswer = method == "textDocument/references" || method == "textDocument/documentSymbol" ||
                            method == "textDocument/completion";
    // A script the editor never opened: nothing is known of it.
    if (!open) return reply(listAnswer ? Json::array() : Json(nullptr));
    if (method == "textDocument/documentSymbol") return reply(Symbols(*open));
    if (method == "textDocument/definition") return reply(Definition(*open, *at));
    if (method == "textDocument/references") {
        const Json* context = Member(params, "context");
        const Json* declaration = context ? Member(*context, "includeDeclaration") : nullptr;
        return reply(References(*open, *at, declaration && declaration->is_boolean() && declaration->get<bool>()));
    }
    if (method == "textDocument/completion") return reply(Completion(*open, *at));
    if (method == "textDocument/hover") return reply(Hover(*open, *at));
    if (method == "textDocument/prepareRename") return reply(PrepareRename(*open, *at));
    const std::optional<std::string> newName = StringAt(params, "newName");
    if (!newName) return send_(RpcErrorResponse(id, RpcError::InvalidParams, "\"newName\" is missing"));
    RpcError error = RpcError::InternalError;
    std::string why;
    // Rename reports failure through why: if it is still empty the returned edit is the answer,
    // otherwise error and why are.
    Json edit = Rename(*open, *at, TrimText(*newName), error, why);
    if (!why.empty()) return send_(RpcErrorResponse(id, error, why));
    reply(std::move(edit));
}

void LspServer::Notification(const std::string& method, const Json& params, double now) {
    // Works even before initialize. It just sets the flag, which the caller looks at after each
    // message.
    if (method == "exit") {
        exitRequested_ = true;
        return;
    }
    // Before initialize, notifications are dropped (the protocol says so).
    if (!initialized_) return;
    if (method == "textDocument/didOpen") return DidOpen(params);
    if (method == "textDocument/didChange") return DidChange(params, now);
    if (method == "textDocument/didClose") return DidClose(params);
    // initialized, didSave, $/cancelRequest, settings and the like: nothing to do.
}

Json LspServer::Initialize(const Json& params) {
    // UTF-8 columns when the editor can take them: no conversion at all.
    const Json* capabilities = Member(params, "capabilities");
    const Json* general = capabilities ? Member(*capabilities, "general") : nullptr;
    const Json* encodings = general ? Member(*general, "positionEncodings") : nullptr;
    if (encodings && encodings->is_array()) {
        // The order of the editor's list is not weighed: utf-8 anywhere in it is taken, and
        // otherwise encoding_ keeps its value.
        for (const Json& e : *encodings) {
            if (e == "utf-8") encoding_ = PositionEncoding::Utf8;
        }
    }
    // These settings replace the ones the server was constructed with. A debounceMs of 300 becomes
    // 0.3 seconds, and a negative one becomes 0.
    if (const Json* init = Member(params, "initializationOptions")) {
        if (const Json* debounce = Member(*init, "debounceMs"); debounce && debounce->is_number())
            options_.debounceSeconds = std::max(0.0, debounce->get<double>() / 1000.0);
        if (auto heroes = StringAt(*init, "heroes")) options_.heroes = *heroes;
    }
    Json sync = Json::object();
    sync["openClose"] = true;
    sync["change"] = 2;  // incremental
    Json completion = Json::object();
    // Typing one of these makes the editor ask again where Completion may have something new to
    // offer: ">" ends an arrow, "," moves on to the next tag parameter, and ";" behind an option's
    // "[" opens the list of variables.
    completion["triggerCharacters"] = Json::array({">", "#", "{", "~", ",", ";", "."});
    Json rename = Json::object();
    rename["prepareProvider"] = true;
    Json caps = Json::object();
    caps["positionEncoding"] = encoding_ == PositionEncoding::Utf8 ? "utf-8" : "utf-16";
    caps["textDocumentSync"] = std::move(sync);
    caps["definitionProvider"] = true;
    caps["referencesProvider"] = true;
    caps["documentSymbolProvider"] = true;
    caps["completionProvider"] = std::move(completion);
    caps["hoverProvider"] = true;
    caps["renameProvider"] = std::move(rename);
    Json info = Json::object();
    info["name"] = "lumen-story";
    Json out = Json::object();
    out["capabilities"] = std::move(caps);
    out["serverInfo"] = std::move(info);
    return out;
}

// [SECTION] documents and diagnostics

LspServer::Open* LspServer::Find(const Json& params) {
    // The result is owned by open_ and is valid until the script is closed or opened again.
    const Json* document = Member(params, "textDocument");
    const std::optional<std::string> uri = document ? StringAt(*document, "uri") : std::nullopt;
    if (!uri) return nullptr;
    auto it = open_.find(*uri);
    return it == open_.end() ? nullptr : it->second.get();
}

void LspServer::DidOpen(const Json& params) {
    const Json* document = Member(params, "textDocument");
    const std::optional<std::string> uri = document ? StringAt(*document, "uri") : std::nullopt;
    const std::optional<std::string> text = document ? StringAt(*document, "text") : std::nullopt;
    if (!uri || !text) return;
    const Json* version = Member(*document, "version");
    auto open = std::make_unique<Open>(
        LspDocument(*uri, version && version->is_number_integer() ? version->get<int64_t>() : 0, *text));
    // Taken before the move, and still good after it, because the pointer moves and not the script
    // behind it.
    Open& added = *open;
    // Opening a uri that is already open replaces the script, and with it the old index and due
    // time.
    open_[*uri] = std::move(open);
    Publish(added);
}

void LspServer::DidChange(const Json& params, double now) {
    Open* open = Find(params);
    const Json* changes = Member(params, "contentChanges");
    if (!open || !changes || !changes->is_array()) return;
    // The changes apply in order, and each range refers to the text as the ones before it left it.
    // Another order, or ranges measured against the old text, would put edits in the wrong place.
    for (const Json& change : *changes) {
        const std::optional<std::string> text = StringAt(change, "text");
        if (!text) continue;
        if (std::optional<LspRange> range = RangeIn(change)) {
            open->document.Replace(*range, *text, encoding_);
        } else {
            open->document.SetText(*text);
        }
    }
    const Json* document = Member(params, "textDocument");
    if (const Json* version = document ? Member(*document, "version") : nullptr;
        version && version->is_number_integer())
        open->document.SetVersion(version->get<int64_t>());
    // The spans in the index belong to the old text.
    open->index.reset();
    // Each change moves the check back: with 0.15 seconds of quiet, changes at 10.00 and 10.10
    // lead to one check at 10.25.
    open->checkDue = now + options_.debounceSeconds;
}

void LspServer::DidClose(const Json& params) {
    Open* open = Find(params);
    if (!open) return;
    Json out = Json::object();
    out["jsonrpc"] = "2.0";
    out["method"] = "textDocument/publishDiagnostics";
    // An empty list takes the script's marks away in the editor.
    out["params"] = {{"uri", open->document.uri()}, {"diagnostics", Json::array()}};
    // Copied, because erase destroys the document that holds the uri.
    const std::string uri = open->document.uri();
    open_.erase(uri);
    send_(out);
}

// Gives the earliest due time among the open scripts; empty means that the caller may wait for
// input without limit.
std::optional<double> LspServer::NextDue() const {
    std::optional<double> due;
    for (const auto& [uri, open] : open_) {
        if (open->checkDue && (!due || *open->checkDue < *due)) due = open->checkDue;
    }
    return due;
}

void LspServer::RunDue(double now) {
    for (auto& [uri, open] : open_) {
        // Publish clears the due time, so a check runs once. It leaves the map itself alone, which
        // keeps this loop valid.
        if (open->checkDue && *open->checkDue <= now) Publish(*open);
    }
}

// Looks first at the configured path, then in the folder above the script's, then in the script's
// own folder. For /tale/text/s1e1.ink that is /tale/heroes.json, then /tale/text/heroes.json. Null
// means that the characters are not known, and the callers then leave speakers out rather than
// report each name. The result lasts until a later call finds the file changed.
const LspServer::Heroes* LspServer::HeroesOf(const Open& open) {
    fs::path file = options_.heroes;
    if (file.empty()) {
        const std::optional<fs::path> script = PathOfUri(open.document.uri());
        if (!script) return nullptr;
        // text/s1e1.ink of a story folder, or a script lying beside heroes.json.
        const fs::path dir = script->parent_path();
        std::error_code error;
        for (const fs::path& candidate : {dir.parent_path() / "heroes.json", dir / "heroes.json"}) {
            if (fs::is_regular_file(candidate, error)) {
                file = candidate;
                break;
            }
        }
        if (file.empty()) return nullptr;
    }
    std::error_code error;
    // Asked on each call, so an edited heroes.json takes effect at the next check or completion
    // without a restart.
    const fs::file_time_type modified = fs::last_write_time(file, error);
    if (error) return nullptr;
    std::unique_ptr<Heroes>& known = heroes_[file];
    if (!known || known->modified != modified) {
        known = std::make_unique<Heroes>();
        known->modified = modified;
        if (auto text = Files::ReadText(file.string())) {
            if (auto list = RecordFromJsonText<CharacterList>(*text)) {
                known->list = std::move(*list);
                known->usable = true;
                for (const Character& c : known->list.StoryHeroes) {
                    known->names.insert(ToLowerText(c.name));
                    for (const std::string& alias : c.aliases) known->names.insert(ToLowerText(alias));
                }
            }
        }
    }
    return known->usable ? known.get() : nullptr;
}

// Built when first needed after a change and then shared by the requests that follow. The
// reference, and section pointers taken from it, last until the script changes or is closed.
const ScriptIndex& LspServer::Index(Open& open) {
    if (!open.index) open.index = ScriptIndex::Build(open.document);
    return *open.index;
}

// Checks a script and sends its full list of diagnostics, which takes the place of the last one
// sent. A script without findings therefore sends an empty list, or old marks would stay.
void LspServer::Publish(Open& open) {
    open.checkDue.reset();
    const LspDocument& doc = open.document;
    const Heroes* heroes = HeroesOf(open);
    // A large script is checked by two threads while a third indexes its lines for the speakers.
    const bool large = doc.LineCount() > 20000;
    std::future<ScriptIndex> indexing;
    // The thread reads doc while Check does, so neither may change it. Should Check throw, the
    // future's destructor waits for the thread before doc can go away.
    if (heroes && large && !open.index)
        indexing = std::async(std::launch::async, [&doc] { return ScriptIndex::Build(doc); });
    std::vector<StoryDiagnostic> found = StoryChecker::Check(doc.text(), large ? 0 : 1);
    if (indexing.valid()) open.index = indexing.get();
    if (heroes) {
        // Most lines are spoken by a few people: each name is looked up once.
        std::unordered_map<std::string_view, bool> known;
        // The keys of the map are views of the names in the index, which stays as it is during the
        // loop.
        for (const SpeakerUse& speaker : Index(open).speakers) {
            auto [it, added] = known.try_emplace(speaker.name, false);
            if (added) it->second = speaker.name == "..." || heroes->Knows(speaker.name);
            // Outside the test for added: an unknown name is looked up once but reported on each
            // line it speaks.
            if (!it->second)
                found.push_back(
                    {int(speaker.span.line) + 1, DiagnosticSeverity::Error, UnknownSpeakerText(speaker.name)});
        }
    }
    Json diagnostics = Json::array();
    for (const StoryDiagnostic& d : found) {
        // Diagnostics count lines from 1 and documents from 0; a number of 0 or less goes to the
        // first line.
        const size_t line = d.line > 0 ? size_t(d.line - 1) : 0;
        const std::string_view text = doc.Line(line);
        size_t from = 0, to = text.size();
        while (from < to && (text[from] == ' ' || text[from] == '\t')) ++from;
        while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
        Json entry = Json::object();
        // The blanks at either end are left out: for "  Anna: hi" the mark runs from byte 2 to 10.
        entry["range"] = Range(open, {line, from, to});
        entry["severity"] = d.severity == DiagnosticSeverity::Error ? kSeverityError : kSeverityWarning;
        entry["source"] = "lumen-story";
        entry["message"] = d.text;
        diagnostics.push_back(std::move(entry));
    }
    Json params = Json::object();
    params["uri"] = doc.uri();
    params["version"] = doc.version();
    params["diagnostics"] = std::move(diagnostics);
    Json out = Json::object();
    out["jsonrpc"] = "2.0";
    out["method"] = "textDocument/publishDiagnostics";
    out["params"] = std::move(params);
    send_(out);
}

Json LspServer::Range(const Open& open, const ScriptSpan& span) const {
    const LspPosition start = open.document.PositionAt(span.line, span.start, encoding_);
    const LspPosition end = open.document.PositionAt(span.line, span.end, encoding_);
    return {{"start", {{"line", start.line}, {"character", start.character}}},
            {"end", {{"line", end.line}, {"character", end.character}}}};
}

Json LspServer::Location(const Open& open, const ScriptSpan& span) const {
    return {{"uri", open.document.uri()}, {"range", Range(open, span)}};
}

// [SECTION] going to and finding

Json LspServer::Definition(Open& open, const LspPosition& at) {
    const ScriptIndex& index = Index(open);
    // A negative line is taken as the first; one past the end gives an empty text and column 0.
    const size_t line = size_t(std::max<int64_t>(at.line, 0));
    const size_t column = LspDocument::ByteOf(open.document.Line(line), at.character, encoding_);
    const ScriptIndex::Hit hit = index.At(line, column);
    if (hit.kind == ScriptIndex::Hit::Kind::Divert) {
        const ScriptSection* head = SectionOfDivert(index, open.document.Line(line), index.diverts[hit.index], column);
        return head ? Location(open, head->span) : Json(nullptr);
    }
    if (hit.kind == ScriptIndex::Hit::Kind::Section) return Location(open, index.sections[hit.index].span);
    if (hit.kind == ScriptIndex::Hit::Kind::Variable) {
        // Where it is declared in an open script, else where it is first set.
        const std::string& name = index.variables[hit.index].name;
        // Roles are the outer loop, so a declaration in another open script comes before an
        // assignment in this one. A variable that is merely read has no place to go to, and the
        // answer is null.
        for (VariableRole role :
             {VariableRole::Declared, VariableRole::Changed, VariableRole::OptionLabel, VariableRole::Drawn}) {
            for (auto& [uri, other] : open_) {
                for (const VariableUse& use : Index(*other).variables) {
                    if (use.name == name && use.role == role) return Location(*other, use.span);
                }
            }
        }
    }
    return nullptr;
}

Json LspServer::References(Open& open, const LspPosition& at, bool withDeclaration) {
    const ScriptIndex& index = Index(open);
    const size_t line = size_t(std::max<int64_t>(at.line, 0));
    const size_t column = LspDocument::ByteOf(open.document.Line(line), at.character, encoding_);
    const ScriptIndex::Hit hit = index.At(line, column);
    Json out = Json::array();
    const ScriptSection* head = nullptr;
    if (hit.kind == ScriptIndex::Hit::Kind::Section) head = &index.sections[hit.index];
    if (hit.kind == ScriptIndex::Hit::Kind::Divert)
        head = SectionOfDivert(index, open.document.Line(line), index.diverts[hit.index], column);
    if (head) {
        // Sections belong to their episode: diverts of other scripts never reach them.
        if (withDeclaration) out.push_back(Location(open, head->span));
        for (const DivertUse& divert : index.diverts) {
            // Resolve returns a pointer into the index, so comparing addresses tells two sections
            // of one name apart.
            if (index.Resolve(divert.target) == head) {
                out.push_back(Location(open, divert.span));
            } else if (!head->stitch) {
                // "-> roof.top" names roof too.
                const std::optional<KnotPart> knot = KnotPartOf(open.document.Line(divert.span.line), divert.span);
                if (knot && knot->name == head->name) out.push_back(Location(open, knot->span));
            }
        }
        return out;
    }
    if (hit.kind == ScriptIndex::Hit::Kind::Variable) {
        // Variables live with the save: every open episode shares them.
        const std::string name = index.variables[hit.index].name;
        for (auto& [uri, other] : open_) {
            for (const VariableUse& use : Index(*other).variables) {
                if (use.name != name) continue;
                if (!withDeclaration && use.role == VariableRole::Declared) continue;
                out.push_back(Location(*other, use.span));
            }
        }
    }
    return out;
}

// Builds a tree of two levels, knots with their stitches as children, and relies on the index
// listing sections in the order of their lines.
Json LspServer::Symbols(Open& open) {
    const ScriptIndex& index = Index(open);
    Json out = Json::array();
    const size_t lines = open.document.LineCount();
    for (size_t i = 0; i < index.sections.size(); ++i) {
        const ScriptSection& head = index.sections[i];
        // A section runs to the next head of its level or above; a stitch to the next head.
        size_t end = lines;
        for (size_t j = i + 1; j < index.sections.size(); ++j) {
            if (head.stitch || !index.sections[j].stitch) {
                end = index.sections[j].span.line;
                break;
            }
        }
        const size_t last = end > head.span.line ? end - 1 : head.span.line;
        Json symbol = Json::object();
        symbol["name"] = head.name;
        symbol["kind"] = head.stitch ? kSymbolFunction : kSymbolNamespace;
        const LspPosition stop = open.document.PositionAt(last, open.document.Line(last).size(), encoding_);
        symbol["range"] = {{"start", {{"line", head.span.line}, {"character", 0}}},
                           {"end", {{"line", stop.line}, {"character", stop.character}}}};
        symbol["selectionRange"] = Range(open, head.span);
        symbol["children"] = Json::array();
        // A nested stitch is not an entry of out itself, so the last entry is still the knot when
        // its second stitch comes. A stitch whose knot is not that entry is listed at the top
        // level rather than lost.
        if (head.stitch && !out.empty() && !head.knot.empty() && out.back()["name"] == head.knot) {
            symbol["detail"] = head.knot + "." + head.name;
            out.back()["children"].push_back(std::move(symbol));
        } else {
            out.push_back(std::move(symbol));
        }
    }
    return out;
}

// [SECTION] completion and hover

Json LspServer::Completion(Open& open, const LspPosition& at) {
    // Goes by the text before the cursor alone: an arrow gives sections, "#" gives tags or their
    // parameters, "{", "~" or an option past its ";" gives variables, and the plain start of a
    // line gives speakers. The first test that fits returns, so their order matters.
    const ScriptIndex& index = Index(open);
    const size_t line = size_t(std::max<int64_t>(at.line, 0));
    const std::string_view text = open.document.Line(line);
    std::string_view before = text.substr(0, LspDocument::ByteOf(text, at.character, encoding_));
    // A tag behind a line is read as a line of its own.
    if (const size_t hash = before.rfind('#'); hash != std::string_view::npos && hash > 0) before.remove_prefix(hash);
    const std::string squeezed = SqueezeText(before);
    Json items = Json::array();
    auto add = [&](const std::string& label, int kind, const std::string& detail) {
        Json item = Json::object();
        item["label"] = label;
        item["kind"] = kind;
        if (!detail.empty()) item["detail"] = detail;
        items.push_back(std::move(item));
        // Valid until the next add, which may move the array's elements; callers finish an item
        // before they add another.
        return &items.back();
    };
    auto variables = [&] {
        std::set<std::string> seen;
        for (auto& [uri, other] : open_) {
            for (const VariableUse& use : Index(*other).variables) {
                if (seen.insert(use.name).second) add(use.name, kCompletionVariable, "variable");
            }
        }
    };
    auto characters = [&](bool asSpeaker) {
        const Heroes* heroes = HeroesOf(open);
        if (!heroes) return;
        std::set<std::string> seen;
        for (const Character& c : heroes->list.StoryHeroes) {
            std::vector<std::string> names = {c.name};
            names.insert(names.end(), c.aliases.begin(), c.aliases.end());
            for (const std::string& name : names) {
                // The set spans all the characters, so an alias shared by two is offered once,
                // with the first one's detail.
                if (name.empty() || !seen.insert(name).second) continue;
                Json* item = add(name, kCompletionValue, name == c.name ? "character" : "alias of " + c.name);
                if (asSpeaker) (*item)["insertText"] = name + ": ";
            }
        }
    };

    if (squeezed.rfind("->", 0) == 0) {
        // A stitch is offered under its bare name and, when its knot is known, as "knot.part" too,
        // since a divert can be written either way.
        for (const ScriptSection& head : index.sections) {
            add(head.name, kCompletionModule, "section, line " + std::to_string(head.span.line + 1));
            if (head.stitch && !head.knot.empty())
                add(head.knot + "." + head.name, kCompletionModule, "part of " + head.knot);
        }
        return items;
    }
    if (!squeezed.empty() && squeezed[0] == '#') {
        // The number of commas tells which parameter is being written: "#C" has 0 and lists tags,
        // "#C,An" has 1 and lists characters, "#C,Anna," has 2 and lists layers.
        const size_t commas = size_t(std::count(squeezed.begin(), squeezed.end(), ','));
        if (commas == 0) {
            for (const TagInfo& info : TagCatalogue::All()) {
                Json* item = add(info.tag, kCompletionKeyword, TagCatalogue::Signature(info));
                (*item)["documentation"] = {{"kind", "markdown"}, {"value", TagCatalogue::Explain(info, {})}};
                // Required parameters become tab stops: parameters a, b and c, the last one
                // optional, give "TAG, ${1:a}, ${2:b}". Adding optional to i, rather than
                // subtracting it from the size, keeps the unsigned numbers from wrapping below
                // zero.
                std::string snippet = info.tag;
                for (size_t i = 0; i + info.optional < info.parameters.size(); ++i)
                    snippet += ", ${" + std::to_string(i + 1) + ":" + info.parameters[i] + "}";
                (*item)["insertText"] = snippet;
                (*item)["insertTextFormat"] = kSnippet;
            }
            return items;
        }
        // A comma is known to be there: in "#C,An" it is at 2, so one character from position 1
        // gives "C".
        const std::string tag = TrimText(squeezed.substr(1, squeezed.find(',') - 1));
        if ((tag == "C" || tag == "S" || tag == "W") && commas == 1) characters(false);
        if (tag == "C" && commas == 2) {
            for (const char* layer : kLayers) add(layer, kCompletionValue, "layer");
        }
        if (tag == "RAND" && commas == 1) variables();
        return items;
    }
    // The last ";" must come after the first "[": "*[Go;" counts, while "*Go; [" does not, because
    // there the ";" stands before the bracket.
    const bool inOption = (squeezed.rfind("*", 0) == 0 || squeezed.rfind("+", 0) == 0) &&
                          squeezed.find('[') != std::string::npos && squeezed.rfind(';') != std::string::npos &&
                          squeezed.rfind(';') > squeezed.find('[');
    if ((!squeezed.empty() && (squeezed[0] == '{' || squeezed[0] == '~')) || inOption) {
        variables();
        return items;
    }
    // At the start of a line: who speaks.
    if (squeezed.find(':') == std::string::npos &&
        (squeezed.empty() || std::isalpha(static_cast<unsigned char>(squeezed[0])) ||
         static_cast<unsigned char>(squeezed[0]) >= 0x80))
        characters(true);
    // A line that already has a colon, or begins with a digit or another sign, gets no
    // suggestions.
    return items;
}

// The answer carries the span as well as the text, so that the editor knows what the text belongs
// to. On a section head, as on plain text, it is null.
Json LspServer::Hover(Open& open, const LspPosition& at) {
    const ScriptIndex& index = Index(open);
    const size_t line = size_t(std::max<int64_t>(at.line, 0));
    const size_t column = LspDocument::ByteOf(open.document.Line(line), at.character, encoding_);
    const ScriptIndex::Hit hit = index.At(line, column);
    std::string markdown;
    ScriptSpan span;
    switch (hit.kind) {
        case ScriptIndex::Hit::Kind::Tag: {
            const TagUse& tag = index.tags[hit.index];
            span = tag.span;
            const std::string name = tag.parameters.empty() ? std::string() : tag.parameters[0];
            if (const TagInfo* info = TagCatalogue::Find(name)) {
                markdown = TagCatalogue::Explain(*info, tag.parameters);
            } else {
                markdown = "**#" + name + "** is no tag of the game: the line does nothing. Tags are case-sensitive.";
            }
            break;
        }
        case ScriptIndex::Hit::Kind::Divert: {
            const DivertUse& divert = index.diverts[hit.index];
            span = divert.span;
            // This tells where the story goes, so Resolve is asked even when the cursor is on the
            // first half of "roof.top".
            const ScriptSection* head = index.Resolve(divert.target);
            markdown =
                head ? "Jumps to section **" + head->name + "** (line " + std::to_string(head->span.line + 1) + ")"
                     : "No section **" + divert.target + "**: the story falls through to the next line.";
            break;
        }
        case ScriptIndex::Hit::Kind::Variable: {
            const VariableUse& use = index.variables[hit.index];
            span = use.span;
            // Sets of line numbers: they come out in rising order, and a line that uses the
            // variable twice is named once. Roles other than Read go under set, and the lines are
            // those of this script.
            std::set<size_t> set, read;
            for (const VariableUse& other : index.variables) {
                if (other.name != use.name) continue;
                (other.role == VariableRole::Read ? read : set).insert(other.span.line + 1);
            }
            auto list = [](const std::set<size_t>& lines) {
                std::string out;
                for (size_t l : lines) out += (out.empty() ? "" : ", ") + std::to_string(l);
                return out.empty() ? std::string("none") : out;
            };
            markdown = "Variable **" + use.name + "** (a whole number kept with the save)\n\nset on lines " +
                       list(set) + "; read on lines " + list(read);
            break;
        }
        default: return nullptr;
    }
    return {{"contents", {{"kind", "markdown"}, {"value", markdown}}}, {"range", Range(open, span)}};
}

// [SECTION] renaming

Json LspServer::PrepareRename(Open& open, const LspPosition& at) {
    // Tells the editor what would be renamed, or null to refuse before a name is typed. It must
    // pick the same section as Rename, so both go through SectionOfDivert.
    const ScriptIndex& index = Index(open);
    const size_t line = size_t(std::max<int64_t>(at.line, 0));
    const size_t column = LspDocument::ByteOf(open.document.Line(line), at.character, encoding_);
    const ScriptIndex::Hit hit = index.At(line, column);
    switch (hit.kind) {
        case ScriptIndex::Hit::Kind::Section: return Range(open, index.sections[hit.index].span);
        case ScriptIndex::Hit::Kind::Variable: return Range(open, index.variables[hit.index].span);
        case ScriptIndex::Hit::Kind::Divert: {
            const DivertUse& divert = index.diverts[hit.index];
            const ScriptSection* head = SectionOfDivert(index, open.document.Line(line), divert, column);
            if (!head) return nullptr;
            const std::optional<KnotPart> knot = KnotPartOf(open.document.Line(line), divert.span);
            // With the cursor on "roof" of "roof.top" just that word is offered. The name is
            // compared because SectionOfDivert falls back to the reached section when there is no
            // such knot.
            if (knot && column < knot->dot && !head->stitch && head->name == knot->name) return Range(open, knot->span);
            return Range(open, divert.span);
        }
        default: return nullptr;
    }
}

// Works out the edits and returns them; no document changes here, as the editor applies them and
// reports back through didChange. On failure error and why are filled in and null is returned. On
// success why must stay empty, as Request goes by it.
Json LspServer::Rename(Open& open, const LspPosition& at, const std::string& newName, RpcError& error,
                       std::string& why) {
    const ScriptIndex& index = Index(open);
    const size_t line = size_t(std::max<int64_t>(at.line, 0));
    const size_t column = LspDocument::ByteOf(open.document.Line(line), at.character, encoding_);
    const ScriptIndex::Hit hit = index.At(line, column);
    Json changes = Json::object();
    auto edit = [&](Open& in, const ScriptSpan& span, const std::string& text) {
        Json e = Json::object();
        e["range"] = Range(in, span);
        e["newText"] = text;
        if (!changes.contains(in.document.uri())) changes[in.document.uri()] = Json::array();
        changes[in.document.uri()].push_back(std::move(e));
    };
    const ScriptSection* head = nullptr;
    if (hit.kind == ScriptIndex::Hit::Kind::Section) head = &index.sections[hit.index];
    if (hit.kind == ScriptIndex::Hit::Kind::Divert)
        head = SectionOfDivert(index, open.document.Line(line), index.diverts[hit.index], column);
    if (head) {
        if (!IsSectionName(newName)) {
            error = RpcError::InvalidParams;
            why = "'" + newName + "' cannot name a section: no spaces, '=', '#', ':', ',', brackets or slashes";
            return nullptr;
        }
        for (const ScriptSection& other : index.sections) {
            // Knots and stitches count alike here: the part after the dot alone decides where a
            // divert goes, so two sections of one name could not be told apart. The section itself
            // is left out, so giving it its present name is no error.
            if (&other != head && other.name == newName) {
                error = RpcError::RequestFailed;
                why = "a section '" + newName + "' is already on line " + std::to_string(other.span.line + 1);
                return nullptr;
            }
        }
        const std::string oldName = head->name;
        edit(open, head->span, newName);
        // The index still describes the old text, so Resolve goes by the old name throughout.
        for (const DivertUse& divert : index.diverts) {
            if (index.Resolve(divert.target) != head) {
                // "-> roof.top" keeps naming the section roof was renamed to.
                const std::optional<KnotPart> knot = KnotPartOf(open.document.Line(divert.span.line), divert.span);
                if (!head->stitch && knot && knot->name == oldName) edit(open, knot->span, newName);
                continue;
            }
            const std::string_view written =
                open.document.Line(divert.span.line).substr(divert.span.start, divert.span.end - divert.span.start);
            const size_t dot = written.rfind('.');
            if (divert.target == oldName || dot == std::string_view::npos) {
                edit(open, divert.span, newName);
            } else {
                // "knot.part": only the part after the dot names this section.
                size_t from = divert.span.start + dot + 1;
                while (from < divert.span.end && open.document.Line(divert.span.line)[from] == ' ') ++from;
                edit(open, {divert.span.line, from, divert.span.end}, newName);
            }
        }
        return {{"changes", std::move(changes)}};
    }
    if (hit.kind == ScriptIndex::Hit::Kind::Variable) {
        if (!IsVariableName(newName)) {
            error = RpcError::InvalidParams;
            why = "'" + newName + "' cannot name a variable: a Latin letter first, then letters, digits or '_'";
            return nullptr;
        }
        const std::string oldName = index.variables[hit.index].name;
        // The declaration is renamed along with the uses, here and in the other open scripts.
        for (auto& [uri, other] : open_) {
            for (const VariableUse& use : Index(*other).variables) {
                if (use.name == oldName) edit(*other, use.span, newName);
            }
        }
        return {{"changes", std::move(changes)}};
    }
    // Reached on a tag or plain text, and on a divert that leads to no section, for which head is
    // still null.
    error = RpcError::RequestFailed;
    why = "only a section or a variable can be renamed";
    return nullptr;
}

}  // namespace lumen
