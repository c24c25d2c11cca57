/*
 * Forms a light copy of the frame graph from script text, holding links, flags and indices in
 * place of the content. Scanning turns lines into records, on this thread or on workers, and
 * FormScanned then takes the records in script order, numbers them and creates frames. FormToken
 * keeps the open choice block and the open conditions between lines and blocks, so forming stays
 * on one thread. Once the script is formed, RunPasses connects and prunes the frames through
 * Graph, the adapter that the shared passes work on.
 */
#include "story/frame_skeleton.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/debug_log.h"
#include "story/frame_forming.h"
#include "story/game_variable.h"
#include "story/graph_passes.h"
#include "story/line_tokenizer.h"
#include "story/macros.h"

// [SECTION] Forming  [SECTION] Passes
// The passes are the engine's own (graph_passes.h) over the skeleton's compact frames.

namespace lumen {
namespace {

// Has static storage, so records that view it stay valid after the scan returns.
constexpr std::string_view kEndLine = "...:Конец";

}  // namespace

// The order of these calls matters: the two reserved names take the first indices of the name
// table, and the first frame exists before any line is read, so construction_ has a frame to link
// from.
FrameSkeleton::FrameSkeleton() {
    Intern("NoSection");
    Intern("NoExitSection");
    construction_ = CreateFrame();
}

// Gives equal names the same index, so sections are compared as integers later on.
int32_t FrameSkeleton::Intern(std::string_view name) {
    auto it = nameIndex_.find(name);
    if (it != nameIndex_.end()) return it->second;
    int32_t index = int32_t(names_.size());
    names_.emplace_back(name);
    nameIndex_.emplace(names_.back(), index);
    return index;
}

// Appends a frame and makes it the exit of the previous construction frame, so consecutive lines
// are chained by default. The id is the index in frames_. The push may move the vector's storage,
// which is why callers hold ids and index again instead of keeping a Frame reference across this
// call.
int32_t FrameSkeleton::CreateFrame() {
    Frame f;
    f.id = int32_t(frames_.size());
    f.token = currentToken;
    frames_.push_back(std::move(f));
    list_.push_back(frames_.back().id);
    if (construction_ >= 0) frames_[size_t(construction_)].exitFrame = frames_.back().id;
    construction_ = frames_.back().id;
    return construction_;
}

// Gives null for an id out of range and for a frame that a pass has killed, so a stale link reads
// as no frame.
FrameSkeleton::Frame* FrameSkeleton::Live(int32_t id) {
    if (id < 0 || size_t(id) >= frames_.size() || !frames_[size_t(id)].alive) return nullptr;
    return &frames_[size_t(id)];
}

const FrameSkeleton::Frame* FrameSkeleton::Find(int32_t id) const {
    if (id < 0 || size_t(id) >= frames_.size() || !frames_[size_t(id)].alive) return nullptr;
    return &frames_[size_t(id)];
}

// [SECTION] Forming

// Forming runs in two steps: a scan that reads lines into records (the pre-pass, trimming and
// tokenizing, which look at one line at a time and may run on several threads for a large file),
// then forming in order, which makes frames and writes every log line in the engine's order.

namespace {

enum class ScanStatus : uint8_t { Empty, Dialogue, Token, Failed };

// The view points into the scanned text, which has to outlive the record. The status tells whether
// payload indexes the chunk's tokens or its errors; for other records it stays -1.
struct ScanRecord {
    std::string_view trimmed;
    int32_t source = 0;    // line index within the scanned range
    int32_t payload = -1;  // token or error index
    ScanStatus status = ScanStatus::Empty;
    bool hasText = false;
};

struct ScanChunk {
    std::vector<ScanRecord> records;
    std::vector<tokenEntry> tokens;
    std::vector<std::string> errors;
    int32_t lines = 0;  // source lines in the range

    void ScanPart(std::string_view part, int32_t source) {
        ScanRecord r;
        r.trimmed = TrimView(part);
        r.source = source;
        if (r.trimmed.empty()) {
            records.push_back(r);
            return;
        }
        if (LineKind(r.trimmed) == Tokens::PURETEXT) {
            // Dialogue, most of a script: only whether speaker or text is empty matters here.
            size_t colon = r.trimmed.find(':');
            // The first colon divides speaker from text, and no token is built. "Anna: hi" has
            // text, while a bare ":" has none on either side. A line without a colon goes on to
            // TokenizeLine.
            if (colon != std::string_view::npos) {
                r.status = ScanStatus::Dialogue;
                r.hasText =
                    !TrimView(r.trimmed.substr(0, colon)).empty() || !TrimView(r.trimmed.substr(colon + 1)).empty();
                records.push_back(r);
                return;
            }
        }
        try {
            tokens.push_back(TokenizeLine(r.trimmed));
            r.status = ScanStatus::Token;
            r.payload = int32_t(tokens.size() - 1);
        } catch (const std::exception& e) {
            // The message is kept rather than logged, since this may run on a worker; FormScanned
            // writes it at its place in script order.
            errors.emplace_back(e.what());
            r.status = ScanStatus::Failed;
            r.payload = int32_t(errors.size() - 1);
        }
        records.push_back(r);
    }

    void ScanLine(std::string_view line, int32_t source) {
        const PrePassFacts facts = ExaminePrePass(line);
        // No record is made here, so the line takes no processed index. A part that turns out
        // empty after trimming in ScanPart does get a record and an index.
        if (facts.empty) return;
        if (facts.endMarker) {
            ScanPart(line, source);
            ScanPart(kEndLine, source);
        } else if (facts.split) {
            // The part from the last '#' is formed before the text in front of it: "Go #x" yields
            // "#x" and then "Go". Both parts keep the same source line.
            size_t split = line.rfind('#');
            ScanPart(line.substr(split), source);
            ScanPart(line.substr(0, split), source);
        } else {
            ScanPart(line, source);
        }
    }

    // Clearing the vectors keeps their capacity, which is what makes reusing a chunk for the next
    // block cheap.
    void Clear() {
        records.clear();
        tokens.clear();
        errors.clear();
        lines = 0;
    }

    // Counts lines by newlines plus one: "a\nb" and "a\n" both give 2, and an empty text gives 1.
    // Form adds this count to the source offset of the next block, so lines that make no record
    // must be counted too.
    void ScanText(std::string_view text) {
        records.reserve(text.size() / 24 + 8);
        size_t start = 0;
        while (true) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) {
                ScanLine(text.substr(start), lines++);
                return;
            }
            ScanLine(text.substr(start, end - start), lines++);
            start = end + 1;
        }
    }
};

}  // namespace

struct FrameSkeleton::Scanned {
    std::vector<ScanChunk> chunks;
};

// Scans the given lines into one chunk and forms it at once. The source index of a record is the
// position in the vector.
void FrameSkeleton::Form(const std::vector<std::string_view>& lines,
                         const std::function<void(const tokenEntry&, int)>& onToken) {
    Scanned scanned;
    scanned.chunks.resize(1);
    ScanChunk& chunk = scanned.chunks[0];
    chunk.records.reserve(lines.size() + 8);
    for (size_t n = 0; n < lines.size(); ++n) chunk.ScanLine(lines[n], int32_t(n));
    chunk.lines = int32_t(lines.size());
    FormScanned(scanned, 0, onToken);
}

void FrameSkeleton::Form(std::string_view text, const std::function<void(const tokenEntry&, int)>& onToken) {
    size_t estimate = text.size() / 24 + 16;
    frames_.reserve(estimate + estimate / 4);
    list_.reserve(frames_.capacity());
    processedSource_.reserve(estimate);
    tokenLine_.reserve(estimate);
    size_t workers = 0;
    if (text.size() >= parallelScanBytes) {
        // The count includes this thread, which forms while the others scan. A scanThreads of 4
        // gives 3 workers; without a setting there is at most one, and a text below the threshold
        // gets none.
        size_t threads = scanThreads ? scanThreads : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 2);
        workers = threads > 1 ? threads - 1 : 0;
    }
    // The text is read in blocks of lines, so that memory stays bounded: scanned and formed in
    // turn when alone, or scanned by the workers into a ring of reused slots while this thread
    // forms them in order.
    const size_t kBlockBytes = std::max<size_t>(scanBlockBytes, 1);
    std::vector<std::string_view> blocks;
    // A block runs to the first newline at or after its minimum size, so no line is cut in two.
    // With a block size of 2, "ab\ncd\nef" becomes "ab", "cd" and "ef". The newline at the cut
    // belongs to neither block. The loop also runs when start equals the size, which keeps an
    // empty text or a last empty line as a block of its own.
    for (size_t start = 0; start <= text.size();) {
        size_t cut = start + kBlockBytes >= text.size() ? std::string_view::npos : text.find('\n', start + kBlockBytes);
        if (cut == std::string_view::npos) {
            blocks.push_back(text.substr(start));
            break;
        }
        blocks.push_back(text.substr(start, cut - start));
        start = cut + 1;
    }
    auto alone = [&] {
        // Alone: scan a block, form it, reuse its buffers for the next.
        Scanned scanned;
        scanned.chunks.resize(1);
        int32_t firstSource = 0;
        for (std::string_view block : blocks) {
            ScanChunk& chunk = scanned.chunks[0];
            chunk.Clear();
            chunk.ScanText(block);
            FormScanned(scanned, 0, onToken, firstSource);
            firstSource += chunk.lines;
        }
    };
    if (workers == 0) {
        alone();
        return;
    }
    // Block b goes to slot b % slots. Having more slots than threads lets workers scan ahead while
    // a block is being formed, yet bounds how many scanned blocks are held.
    const size_t slots = 2 * (workers + 1);
    Scanned scanned;
    scanned.chunks.resize(slots);
    std::vector<int64_t> slotBlock(slots, -1);  // block held by a slot once scanned, -1 while free
    std::mutex mutex;
    std::condition_variable changed;
    size_t nextBlock = 0;     // next block to hand to a worker
    size_t formedBlocks = 0;  // blocks formed so far
    auto work = [&] {
        while (true) {
            size_t b;
            {
                std::unique_lock lock(mutex);
                if (nextBlock >= blocks.size()) return;
                // Blocks are claimed in ascending order under the lock. The next block to be
                // formed therefore always passes the wait below, and the ring cannot stall on a
                // later one.
                b = nextBlock++;
                // The slot is free once the block that used it before has been formed.
                changed.wait(lock, [&] { return formedBlocks + slots > b; });
            }
            // Scanned without the lock: the slot is this worker's own until slotBlock is set
            // below. Setting it under the mutex also makes the chunk's contents visible to the
            // forming thread.
            ScanChunk& chunk = scanned.chunks[b % slots];
            chunk.Clear();
            chunk.ScanText(blocks[b]);
            {
                std::lock_guard lock(mutex);
                slotBlock[b % slots] = int64_t(b);
            }
            // Workers and the forming thread wait on the same condition variable for different
            // things, so waking a single waiter could pick one that cannot go on.
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (size_t w = 0; w < workers; ++w) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // as many as the system gives
        }
    }
    // Nothing has been claimed or formed yet if no thread could be started, so the whole text can
    // still be read on this thread.
    if (threads.empty()) {
        alone();
        return;
    }
    int32_t firstSource = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        {
            std::unique_lock lock(mutex);
            // Waits for this very block, whatever order the workers finish in; token numbers and
            // log lines depend on it.
            changed.wait(lock, [&] { return slotBlock[b % slots] == int64_t(b); });
        }
        FormScanned(scanned, b % slots, onToken, firstSource);
        firstSource += scanned.chunks[b % slots].lines;
        {
            // The line count above has to be read before this point. Once formedBlocks grows, a
            // worker may clear the chunk and fill it with a later block.
            std::lock_guard lock(mutex);
            slotBlock[b % slots] = -1;
            ++formedBlocks;
        }
        changed.notify_all();
    }
    for (auto& t : threads) t.join();
}

// Numbers records in two ways: i counts every record, k counts those that became tokens. For the
// records empty, dialogue, failed, token, i runs from 0 to 3, the dialogue gets k 0, the token k
// 1, and tokenLine_ gains 1 and 3. Both counters continue from the previous chunk, so chunks must
// come in script order.
void FrameSkeleton::FormScanned(Scanned& scanned, size_t chunkIndex,
                                const std::function<void(const tokenEntry&, int)>& onToken, int32_t firstSource) {
    ScanChunk& chunk = scanned.chunks[chunkIndex];
    processedSource_.reserve(processedSource_.size() + chunk.records.size());
    for (const ScanRecord& r : chunk.records) {
        const int i = int(processedSource_.size());
        processedSource_.push_back(firstSource + r.source);
        if (r.status == ScanStatus::Empty) continue;
        phase = Phase::Tokenize;
        currentLine = i;
        currentText = r.trimmed;
        if (r.status == ScanStatus::Failed) {
            DebugLog::Error(TokenizeErrorText(r.trimmed, size_t(i), chunk.errors[size_t(r.payload)]));
            continue;
        }
        const int k = tokenCount_++;
        tokenLine_.push_back(i);
        if (r.status == ScanStatus::Dialogue) {
            if (onToken) {
                // The callback gets a token with its kind but no parameters here, because the scan
                // built none for dialogue.
                tokenEntry token;
                token.token = Tokens::PURETEXT;
                onToken(token, k);
            }
            phase = Phase::Construct;
            currentToken = k;
            int32_t f = CreateFrame();
            frames_[size_t(f)].hasText = r.hasText;
            frames_[size_t(f)].type = FrameType::TEXT;
            continue;
        }
        const tokenEntry& token = chunk.tokens[size_t(r.payload)];
        if (onToken) onToken(token, k);
        phase = Phase::Construct;
        currentToken = k;
        try {
            FormToken(token, k);
        } catch (const std::exception& e) {
            DebugLog::Error(forming::FormErrorText(token, size_t(k), e.what()));
        }
    }
    phase = Phase::Idle;
    currentLine = -1;
    currentToken = -1;
    // Drops the view into the script text, which the caller may free once forming returns.
    currentText = {};
}

// Where CreateFrame stands relative to the parameter checks decides what a faulty line leaves
// behind: a divert without a target still adds a frame, a variable creation with a bad value adds
// none. Keep that order when changing a case, as later ids shift with it.
void FrameSkeleton::FormToken(const tokenEntry& token, int k) {
    using forming::Param;
    switch (token.token) {
        case Tokens::SECTION: {
            // A section head closes a choice block that had no gather. The remembered branch ends
            // are dropped, so a later gather does not redirect them.
            if (choiceSection_ >= 0) {
                choiceSection_ = -1;
                choiceFrames_.clear();
            }
            int32_t f = CreateFrame();
            frames_[size_t(f)].section = Intern(Param(token, 0));
            break;
        }
        case Tokens::DIVERT: {
            int32_t f = CreateFrame();
            frames_[size_t(f)].exitSection = Intern(Param(token, 0));
            break;
        }
        case Tokens::CHOICE:
        case Tokens::ONCE_CHOICE: {
            const bool once = token.token == Tokens::ONCE_CHOICE;
            if (choiceSection_ < 0) {
                int32_t c = CreateFrame();
                choiceSection_ = c;
                frames_[size_t(c)].type = FrameType::CHOICE;
                // The choice frame c is followed by n, where this option's content begins.
                // MakeOption comes before AddChoice, so a malformed option throws and is not
                // added, while the block stays open for the next option.
                int32_t n = CreateFrame();
                MakeOption(token, n, once);
                AddChoice(c, n);
            } else {
                // At this point construction_ is the last frame of the previous option's content.
                // It is remembered so that the gather can redirect it.
                choiceFrames_.push_back(construction_);
                int32_t n = CreateFrame();
                MakeOption(token, n, once);
                AddChoice(choiceSection_, n);
            }
            break;
        }
        case Tokens::GATHER: {
            // Closes the last option with frame e and starts the common continuation g, whose
            // section name is unique through its id. If the choice is 1, option A has frames 2 and
            // 3 and option B has frame 4, then e is 5 and g is 6; frames 3 and 5 get the exit
            // section "gather6".
            int32_t e = CreateFrame();
            choiceFrames_.push_back(e);
            choiceSection_ = -1;
            int32_t g = CreateFrame();
            int32_t name = Intern("gather" + std::to_string(g));
            frames_[size_t(g)].section = name;
            for (int32_t f : choiceFrames_) frames_[size_t(f)].exitSection = name;
            choiceFrames_.clear();
            break;
        }
        case Tokens::LOGICIF: {
            int32_t b = CreateFrame();
            // Called for its check: without a condition it throws before the frame becomes a
            // branch, so no block is opened on the stack.
            Param(token, 0);
            frames_[size_t(b)].firstCondition = k;
            frames_[size_t(b)].type = FrameType::BRANCH;
            branching_.push_back(b);
            break;
        }
        case Tokens::LOGICELSE: {
            if (branching_.empty()) throw forming::FormError("no open conditional block for the else line");
            int32_t b = branching_.back();
            branching_.pop_back();
            // The last frame of the positive branch replaces the condition on the stack, flagged
            // so that the end line knows to set its exit. CreateFrame links it to the else branch
            // for the time being.
            frames_[size_t(construction_)].needsPositiveConnect = true;
            branching_.push_back(construction_);
            int32_t n = CreateFrame();
            frames_[size_t(b)].negativeBranchFrame = n;
            break;
        }
        case Tokens::LOGICEND: {
            // An end line with no open block is ignored and makes no frame, whereas an else line
            // in that state throws.
            if (branching_.empty()) break;
            int32_t n = CreateFrame();
            int32_t p = branching_.back();
            branching_.pop_back();
            // With an else: condition 1, text 2, else start 3, text 4, end 5. Frame 2 was flagged,
            // so its exit changes from 3 to 5, while frame 1 already has 3 as its negative exit.
            // Without an else the entry is the condition itself, and its negative exit becomes the
            // end frame.
            if (frames_[size_t(p)].needsPositiveConnect)
                frames_[size_t(p)].exitFrame = n;
            else
                frames_[size_t(p)].negativeBranchFrame = n;
            break;
        }
        case Tokens::MACROS: {
            int32_t f = CreateFrame();
            MakeMacro(token, f, k);
            break;
        }
        case Tokens::SETVAR: {
            int32_t f = CreateFrame();
            // The change itself only ever reports a wrong count.
            if (token.parameters.size() != 2 && token.parameters.size() != 4) GameVariable change(token.parameters);
            frames_[size_t(f)].hasData = true;
            break;
        }
        case Tokens::CREATEVAR: {
            // The value is checked before the name, so when both are wrong the value's error is
            // the one logged.
            forming::ParseOrThrow(Param(token, 1));
            Param(token, 0);
            int32_t f = CreateFrame();
            frames_[size_t(f)].hasData = true;
            break;
        }
        case Tokens::PURETEXT: {
            int32_t f = CreateFrame();
            bool text = !Param(token, 0).empty();
            // Stored before the second parameter is read: if that one is missing, the throw leaves
            // a frame that already knows whether its first part had text.
            frames_[size_t(f)].hasText = text;
            text = text || !Param(token, 1).empty();
            frames_[size_t(f)].hasText = text;
            frames_[size_t(f)].type = FrameType::TEXT;
            break;
        }
    }
}

namespace {

// Ends each parameter with a separator, so that {"ab", "c"} and {"a", "bc"} do not share a key.
std::string MemoKey(const tokenEntry& token) {
    std::string key;
    for (const auto& p : token.parameters) {
        key += p;
        key += '\x1f';
    }
    return key;
}

}  // namespace

// A list holds indices into choiceExits_ and not the exits themselves. Lists copied in AddFrame
// thus refer to the same option, and rewriting its exit once is seen through all of them.
void FrameSkeleton::AddChoice(int32_t frame, int32_t exit) {
    Frame& f = frames_[size_t(frame)];
    if (f.choiceList < 0) {
        f.choiceList = int32_t(choiceLists_.size());
        choiceLists_.emplace_back();
    }
    choiceLists_[size_t(f.choiceList)].push_back(int32_t(choiceExits_.size()));
    choiceExits_.push_back(exit);
}

// Builds a macro once per distinct parameter list and remembers the outcome, failure included. A
// repeat writes the recorded log lines again and throws the same error, so that repeated lines in
// a script are still reported.
void FrameSkeleton::MakeMacro(const tokenEntry& token, int32_t frame, int k) {
    std::string key = MemoKey(token);
    auto it = macroMemo_.find(key);
    if (it == macroMemo_.end()) {
        Outcome outcome;
        {
            LogCapture capture;
            try {
                std::shared_ptr<Macros> macro = Macros::Create(token.parameters);
                if (auto* timer = dynamic_cast<TimerMacros*>(macro.get())) {
                    outcome.isTimer = true;
                    outcome.timerDefault = timer->defaultChoice;
                }
            } catch (const std::exception& e) {
                outcome.failed = true;
                outcome.error = e.what();
            }
            for (const auto& line : capture.Lines()) outcome.logs.emplace_back(int(line.level), line.text);
        }
        it = macroMemo_.emplace(std::move(key), std::move(outcome)).first;
    } else {
        for (const auto& [level, text] : it->second.logs) DebugLog::Write(LogLevel(level), text);
    }
    const Outcome& outcome = it->second;
    if (outcome.failed) throw forming::FormError(outcome.error);
    Frame& f = frames_[size_t(frame)];
    f.hasData = true;
    if (outcome.isTimer) {
        // The token index k is stored with the timer because the memo is shared by equal macros
        // from different lines.
        f.lastTimer = int32_t(timers_.size());
        timers_.push_back({outcome.timerDefault, k});
    }
}

void FrameSkeleton::MakeOption(const tokenEntry& token, int32_t exit, bool once) {
    // The option is discarded; the call is made for the errors it throws. The price request is
    // switched off because nobody would use the answer.
    forming::MakeOption(token, exit, once, forming::PriceRequest::DoNotSend);
}

void FrameSkeleton::AddFrameData(Frame& receiver, const Frame& added) {
    // A later timer replaces an earlier one, and an added frame without a timer leaves the
    // receiver's in place.
    if (added.lastTimer >= 0) receiver.lastTimer = added.lastTimer;
    receiver.hasData = receiver.hasData || added.hasData;
}

// Merges a following frame into the receiver, which keeps its id, token and section but takes over
// the other's kind, text flag and exits. Options are appended, and the first condition is taken
// only if the receiver has none.
void FrameSkeleton::AddFrame(Frame& receiver, const Frame& added) {
    const int32_t addedChoices = added.choiceList;
    const int32_t addedCondition = added.firstCondition;
    AddFrameData(receiver, added);
    receiver.type = added.type;
    receiver.hasText = added.hasText;
    if (addedChoices >= 0) {
        // Appended, not shared: the receiver's list is its own.
        std::vector<int32_t> appended =
            receiver.choiceList >= 0 ? choiceLists_[size_t(receiver.choiceList)] : std::vector<int32_t>();
        const auto& more = choiceLists_[size_t(addedChoices)];
        appended.insert(appended.end(), more.begin(), more.end());
        // A receiver with no list, or with the same list as the added frame, gets a new one, so
        // the added frame's list is left as it was. Otherwise its own list is replaced: [0] with
        // [1, 2] added becomes [0, 1, 2].
        if (receiver.choiceList < 0 || receiver.choiceList == addedChoices) {
            receiver.choiceList = int32_t(choiceLists_.size());
            choiceLists_.push_back(std::move(appended));
        } else {
            choiceLists_[size_t(receiver.choiceList)] = std::move(appended);
        }
    }
    if (receiver.firstCondition < 0) receiver.firstCondition = addedCondition;
    receiver.exitSection = added.exitSection;
    receiver.negativeBranchFrame = added.negativeBranchFrame;
    receiver.needsPositiveConnect = added.needsPositiveConnect;
    receiver.exitFrame = added.exitFrame;
}

// [SECTION] Passes

// The skeleton as the shared passes see it.
struct FrameSkeleton::Graph {
    using Frame = FrameSkeleton::Frame;
    using Name = int32_t;

    // A map from names to values kept as flat arrays, which works because names are small dense
    // indices. Its size is fixed on construction, so a name interned afterwards would be out of
    // range. Find gives null for a name that was not passed to Want.
    template <class V>
    class NameMap {
    public:
        explicit NameMap(Graph& g) : values_(g.s.names_.size()), wanted_(g.s.names_.size(), 0) {}
        void Want(Name name) { wanted_[size_t(name)] = 1; }
        V* Find(Name name) { return wanted_[size_t(name)] ? &values_[size_t(name)] : nullptr; }

    private:
        std::vector<V> values_;
        std::vector<uint8_t> wanted_;
    };

    explicit Graph(FrameSkeleton& skeleton) : s(skeleton), logHousekeeping(skeleton.logHousekeeping) {}

    FrameSkeleton& s;
    bool logHousekeeping;
    std::vector<int32_t> suffixOf;  // per name: -2 not computed, -1 none

    // Positions refer to list_, which shrinks as frames are removed; ids refer to frames_, which
    // keeps its size during the passes. DenseIds is therefore the bound for arrays indexed by id,
    // and Count the bound for positions.
    size_t Count() const { return s.list_.size(); }
    Frame& At(size_t position) { return s.frames_[size_t(s.list_[position])]; }
    Frame* Find(int32_t id) { return s.Live(id); }
    size_t DenseIds() const { return s.frames_.size(); }

    static int32_t Id(const Frame& f) { return f.id; }
    static FrameType Type(const Frame& f) { return f.type; }
    static Name Section(const Frame& f) { return f.section; }
    static Name ExitSection(const Frame& f) { return f.exitSection; }
    // Only a name some line wrote can be a section: a suffix nobody wrote finds nothing.
    std::optional<Name> Suffix(Name name) {
        // Filled on first use and then remembered per name. The suffix starts after the last dot:
        // "a.b.c" gives "c", provided that "c" was interned as a name itself.
        if (suffixOf.empty()) suffixOf.assign(s.names_.size(), -2);
        int32_t& memo = suffixOf[size_t(name)];
        if (memo == -2) {
            const std::string& text = s.names_[size_t(name)];
            size_t dot = text.rfind('.');
            memo = -1;
            if (dot != std::string::npos) {
                auto it = s.nameIndex_.find(std::string_view(text).substr(dot + 1));
                if (it != s.nameIndex_.end()) memo = it->second;
            }
        }
        return memo >= 0 ? std::optional<Name>(memo) : std::nullopt;
    }
    static bool HasExitSection(const Frame& f) { return f.exitSection != kNoExitSection; }
    static bool HasText(const Frame& f) { return f.hasText; }
    static int32_t& Exit(Frame& f) { return f.exitFrame; }
    static int32_t& NegativeExit(Frame& f) { return f.negativeBranchFrame; }
    template <class F>
    void ForEachChoiceExit(Frame& f, F&& visit) {
        if (f.choiceList < 0) return;
        for (int32_t c : s.choiceLists_[size_t(f.choiceList)]) visit(s.choiceExits_[size_t(c)]);
    }
    template <class F>
    void RewriteReferences(F&& resolve) {
        for (int32_t id : s.list_) {
            Frame& f = s.frames_[size_t(id)];
            f.exitFrame = resolve(f.exitFrame);
            f.negativeBranchFrame = resolve(f.negativeBranchFrame);
        }
        // Options are rewritten through their own table, once each, even where several lists refer
        // to the same option.
        for (int32_t& exit : s.choiceExits_) exit = resolve(exit);
    }
    // Takes over timer and data flag alone; the receiver's kind, options and exits stay as they
    // are, unlike in AddFrame.
    void Absorb(Frame& receiver, Frame& added) { s.AddFrameData(receiver, added); }
    // Nothing is left to finish, since Absorb applies its change at once.
    void FinishAbsorbing() {}
    void AddFrame(Frame& receiver, const Frame& added) { s.AddFrame(receiver, added); }
    void JoinText(Frame& text, const Frame& next) {
        // AddFrame overwrites the flag with that of the next frame, so the text frame's own value
        // is saved and put back.
        const bool hasText = text.hasText;
        s.AddFrame(text, next);
        text.hasText = hasText;
    }
    // The frame stays in list_ until Compact, but Live and Find no longer return it.
    static void Kill(Frame& f) { f.alive = false; }
    // The flags go by list position, not by id, and must cover the whole list. Order is kept: [0,
    // 1, 2, 3] with position 1 removed becomes [0, 2, 3].
    void Compact(const std::vector<uint8_t>& removed) {
        size_t out = 0;
        for (size_t i = 0; i < s.list_.size(); ++i) {
            if (!removed[i]) s.list_[out++] = s.list_[i];
        }
        s.list_.resize(out);
    }
};

// The phase is set before the pass runs, so it names the work in progress. A new Graph is built
// for each pass, which sizes its name tables to the names known by then.
void FrameSkeleton::ConnectExitSections() {
    phase = Phase::ConnectExitSections;
    Graph g(*this);
    passes::ConnectExitSections(g);
}

void FrameSkeleton::PruneUnusedFrames() {
    phase = Phase::PruneUnusedFrames;
    Graph g(*this);
    passes::PruneUnusedFrames(g);
}

void FrameSkeleton::ConnectNCForward() {
    phase = Phase::ConnectNCForward;
    Graph g(*this);
    passes::ConnectNCForward(g);
}

void FrameSkeleton::ConnectNCExitSections() {
    phase = Phase::ConnectNCExitSections;
    Graph g(*this);
    passes::ConnectNCExitSections(g);
}

void FrameSkeleton::ConnectTextToChoiceOrBranch() {
    phase = Phase::ConnectTextToChoiceOrBranch;
    Graph g(*this);
    passes::ConnectTextToChoiceOrBranch(g);
}

void FrameSkeleton::ValidateViewModels() {
    phase = Phase::ValidateViewModels;
    Graph g(*this);
    passes::ReportBranchesWithoutExit(g);
    // The last step of RunPasses, so the phase goes back to idle here.
    phase = Phase::Idle;
}

// Run this after the whole script is formed. Each connecting pass is followed by a prune, so the
// next one works on a list without the frames that became unused; a change of order can change
// which frames survive.
void FrameSkeleton::RunPasses() {
    ConnectExitSections();
    PruneUnusedFrames();
    ConnectNCForward();
    PruneUnusedFrames();
    ConnectNCExitSections();
    PruneUnusedFrames();
    ConnectTextToChoiceOrBranch();
    PruneUnusedFrames();
    ValidateViewModels();
}

}  // namespace lumen
