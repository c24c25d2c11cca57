// lumen-backend: the game and asset server, and the operator's commands on its database.
//   serve  answer the game's requests and serve the content folder
//   grant  add coins or tickets to accounts, or set their daily-reward day
//   show   print an account's server data (or an address's failed logins) as JSON
//   restore  replace an account's client data on the server with a copy the operator holds
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <pthread.h>
#include <sys/resource.h>

#include <CLI/CLI.hpp>

#include "backend/backend_config.h"
#include "backend/content_catalog.h"
#include "backend/earn_rules.h"
#include "backend/game_service.h"
#include "backend/http_frontend.h"
#include "backend/login_throttle.h"
#include "platform/debug_log.h"
#include "storage/postgres_storage.h"
#include "storage/sqlite_storage.h"

namespace {

using namespace lumen;
using namespace lumen::backend;
namespace fs = std::filesystem;

/// Every open connection is a descriptor: take all the system allows.
void RaiseDescriptorLimit() {
    // Raises the soft limit to the hard one, which a process may do without special rights. A
    // failure is not reported: the server then runs with the limit it was given.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Takes milliseconds since the epoch and drops the fraction of a second: 1500 becomes
// 1970-01-01T00:00:01Z.
std::string UtcStamp(int64_t milliseconds) {
    std::time_t t = std::time_t(milliseconds / 1000);
    std::tm tm{};
    // The reentrant form fills the caller's struct instead of a static buffer shared between
    // threads.
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// The latest refusals show prints; the table keeps them all.
constexpr size_t kShownRefusals = 100;

/// The failed logins of a key as show prints them; null when there are none.
Json ThrottleJson(const std::optional<LoginThrottle>& state) {
    if (!state) return nullptr;
    Json json = Json::object();
    json["failures"] = state->failures;
    json["lastFailureAt"] = UtcStamp(state->lastFailureAt);
    // Zero means that no block was set and prints as null. A set time is printed as stored,
    // without comparing it with the present, so it may already be over.
    json["blockedUntil"] = state->blockedUntil > 0 ? Json(UtcStamp(state->blockedUntil)) : Json(nullptr);
    return json;
}

/// The database a --db names: a PostgreSQL URL, else an SQLite file. `connections`: how many
/// transactions may run at once (PostgreSQL connections held at most).
std::unique_ptr<Storage> OpenStorage(const std::string& db, size_t connections) {
    // Only PostgreSQL uses the connection count; the SQLite storage is opened without it.
    if (IsPostgresUrl(db)) return PostgresStorage::Open(db, connections);
    return SqliteStorage::Open(db);
}

/// A password on the command line is readable by every user of the machine in the process list.
void WarnOfPasswordOnCommandLine(const std::string& db) {
    if (IsPostgresUrl(db) && PostgresStorage::HasPassword(db)) {
        std::cerr << "lumen-backend: warning: the password in --db shows in the process list; put the URL in the "
                     "config file (\"db\") or the password in a password file (PGPASSFILE)\n";
    }
}

// Brings configured numbers into a usable range instead of refusing them. Counts and delays may be
// 0, but the lockout threshold and the forgetting time are at least 1: freeFailures of -2 becomes
// 0 and lockoutFailures of 0 becomes 1.
ThrottlePolicy PolicyOf(const LoginThrottleConfig& config) {
    ThrottlePolicy policy;
    policy.freeFailures = std::max(0, config.freeFailures);
    policy.firstDelay = std::chrono::seconds(std::max(0, config.firstDelaySeconds));
    policy.lockoutFailures = std::max(1, config.lockoutFailures);
    policy.lockout = std::chrono::seconds(std::max(0, config.lockoutSeconds));
    policy.forgetAfter = std::chrono::seconds(std::max(1, config.forgetAfterSeconds));
    return policy;
}

// Checks the settings, then opens the storage, builds the service and the frontend on it, and
// blocks in Listen until the server stops. Returns 2 for missing settings and 1 when something
// fails while starting or listening. The config is taken by value because a secret read from disk
// is filled into it.
int Serve(BackendConfig config) {
    if (config.clientWord.empty()) {
        std::cerr << "lumen-backend: a client word is needed (--client-word, or \"clientWord\" in the config)\n";
        return 2;
    }
    if (config.serverSecret.empty() && IsPostgresUrl(config.db)) {
        // Every instance on the database must key the credential digests alike, and the secret
        // stays out of the database whose digests it protects.
        std::cerr << "lumen-backend: with a PostgreSQL database set \"serverSecret\" in the config file, the same "
                     "for every instance\n";
        return 2;
    }
    if (config.serverSecret.empty()) {
        // Reached only with SQLite. The file sits beside the database, so story.db gets
        // story.db.secret, and later starts read the same secret again; with another one the
        // stored credential digests would no longer match.
        auto secret = LoadOrCreateSecretFile(config.db + ".secret");
        if (!secret) {
            std::cerr << "lumen-backend: " << secret.error() << "\n";
            return 1;
        }
        config.serverSecret = *secret;
    }
    // Only a warning, since the game requests can be answered without the content folder.
    if (!fs::is_directory(config.content)) {
        DebugLog::Warning("backend: content folder " + config.content + " does not exist; /assets answers 404");
    }

    // Signals are taken by one thread (below), so every other thread starts with them blocked.
    sigset_t signals;
    // Threads inherit the signal mask of the thread that makes them, so this has to stay ahead of
    // the storage, the frontend and the waiter. A blocked signal stays pending until sigwait takes
    // it, instead of ending the process.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::unique_ptr<Storage> storage;
    try {
        // Allows as many transactions at once as there are worker threads, so workers need not
        // queue for a connection. At least one is asked for even if the config says 0.
        storage = OpenStorage(config.db, size_t(std::max(1, config.threads)));
    } catch (const StorageError& e) {
        std::cerr << "lumen-backend: " << e.what() << "\n";
        return 1;
    }
    ContentCatalog catalog(config.content, config.assetRoot);
    ServiceSettings settings;
    settings.clientWord = config.clientWord;
    settings.serverSecret = config.serverSecret;
    // A lifetime of zero or less is raised to one second.
    settings.signInTokenLifetime = std::chrono::seconds(std::max(1, config.signInTokenLifetimeSeconds));
    settings.throttle.account = PolicyOf(config.accountLogins);
    settings.throttle.address = PolicyOf(config.addressLogins);
    settings.openEarns = config.openEarns;
    if (config.openEarns) {
        DebugLog::Warning("backend: openEarns is on: every signed earn is applied as sent, without the economy rules");
    }
    // The storage and the catalogue are declared earlier and so are destroyed after the service
    // that works on them. Without a clock file the service is handed an empty Clock.
    GameService service(*storage, catalog, settings,
                        config.clockFile.empty() ? Clock{} : ClockFromFile(config.clockFile));

    FrontendSettings frontendSettings;
    frontendSettings.contentDir = config.content;
    frontendSettings.deepLinkScheme = config.deepLinkScheme;
    // The lower bound is applied before the conversion to size_t: a raw -1 would turn into the
    // largest value the type holds. The limits below are treated alike.
    frontendSettings.threads = size_t(std::max(1, config.threads));
    frontendSettings.requestDeadline = std::chrono::milliseconds(std::max(1, config.requestDeadlineMs));
    frontendSettings.idleTimeout = std::chrono::milliseconds(std::max(1, config.idleTimeoutMs));
    frontendSettings.maxConnectionsPerAddress = size_t(std::max(1, config.maxConnectionsPerAddress));
    frontendSettings.maxBodyBytes = size_t(std::max(1, config.maxBodyBytes));
    frontendSettings.maxLogBodyBytes = size_t(std::max(1, config.maxLogBodyBytes));
    frontendSettings.trustedProxies = config.trustedProxies;
    // Done before the frontend binds its port, so the higher limit holds from the first
    // connection.
    RaiseDescriptorLimit();
    HttpFrontend frontend(service, frontendSettings);
    // Gives back the port really in use, which differs from the configured one when that is 0;
    // this is the one printed.
    auto port = frontend.Bind(config.host, config.port);
    if (!port) {
        std::cerr << "lumen-backend: cannot listen on " << config.host << ":" << config.port << "\n";
        return 1;
    }
    std::printf("listening on %s:%d\n", config.host.c_str(), *port);
    // Output to a pipe is buffered, so without the flush a program waiting for this line to learn
    // the port could wait forever.
    std::fflush(stdout);

    // Waits for SIGINT or SIGTERM apart from the main thread, which is busy in Listen. The signal
    // set is copied, while the frontend is held by reference.
    std::thread signalWaiter([&frontend, signals] {
        int received = 0;
        sigwait(&signals, &received);
        // A signal that comes before the server loop runs would otherwise be lost.
        while (!frontend.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Makes Listen return on the main thread, so that Serve ends normally and its objects are
        // destroyed.
        frontend.Stop();
    });
    // Listen may also return without a signal, with the waiter still blocked in sigwait. Joining
    // it would then hang, and destroying a joinable thread would end the program abruptly.
    signalWaiter.detach();
    return frontend.Listen() ? 0 : 1;
}

// Opens the database for the grant, show and restore commands; null means the reason has already
// been printed, so callers just return 1.
std::unique_ptr<Storage> OpenExisting(const std::string& db) {
    WarnOfPasswordOnCommandLine(db);
    // Opening would make a missing SQLite file, so a mistyped path would yield a new, empty
    // database instead of an error. A PostgreSQL URL has no file to look for.
    if (!IsPostgresUrl(db) && !fs::exists(db)) {
        std::cerr << "lumen-backend: no database at " << db << "\n";
        return nullptr;
    }
    try {
        // One connection is enough, as these commands run their transactions one after another.
        return OpenStorage(db, 1);
    } catch (const StorageError& e) {
        std::cerr << "lumen-backend: " << e.what() << "\n";
        return nullptr;
    }
}

// Each account gets a transaction of its own, so a refusal for one leaves the grants to the others
// in place. The outcome is printed for each, and the result is 1 if at least one was not ok.
int Grant(const std::string& db, const std::vector<int64_t>& uids, int32_t coins, int32_t tickets,
          std::optional<int32_t> dailyDay, const std::string& clockFile) {
    auto storage = OpenExisting(db);
    if (!storage) return 1;
    const Clock clock =
        clockFile.empty() ? Clock([] { return std::chrono::system_clock::now(); }) : ClockFromFile(clockFile);
    // Read once, so all accounts of one grant share the same time.
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(clock().time_since_epoch()).count();
    int failures = 0;
    for (int64_t uid : uids) {
        // Set inside the transaction and read after it. If storing fails after the lambda has set
        // ok, the catch below replaces it with the error, so ok is printed only when Transact has
        // returned without throwing.
        std::string outcome;
        try {
            storage->Transact(TransactionMode::Write, [&](StorageSession& s) {
                auto data = s.LoadServerData(uid);
                if (!data) {
                    outcome = "no such account";
                    return false;
                }
                // Coins and tickets go in as one change, so both are applied or neither. With 30
                // coins, a grant of -50 is refused, and the return below then skips the daily day
                // too. When only --daily-day is given, no balance change is made.
                if ((coins != 0 || tickets != 0) && !s.ApplyBalanceChange(uid, {coins, tickets, "grant", "operator"})) {
                    outcome = "refused: a balance would fall below zero or overflow";
                    return false;
                }
                // Tickets taken away start the wait for them to come back, as a spend does.
                if (tickets != 0) NoteTicketBalance(s, uid, now);
                // The day last claimed is written back as it was loaded, so only the day counter
                // changes.
                if (dailyDay) s.SetDailyReward(uid, *dailyDay, data->dailyRewardsLastClaimedDay);
                outcome = "ok";
                return true;
            });
        } catch (const StorageError& e) {
            outcome = e.what();
        }
        // The text itself is the test for success, so the ok set above and this comparison must
        // stay the same.
        if (outcome != "ok") ++failures;
        std::cout << "uid " << uid << ": " << outcome << "\n";
    }
    return failures == 0 ? 0 : 1;
}

// Looks up either an account or an address: when uid is set the address is ignored. Results are
// copied out of the transaction into the locals, and the JSON is built after it has ended.
int Show(const std::string& db, std::optional<int64_t> uid, const std::string& address) {
    auto storage = OpenExisting(db);
    if (!storage) return 1;
    std::optional<AccountServerData> data;
    std::optional<EconomyState> economy;
    std::vector<EarnRefusal> refusals;
    std::optional<LoginThrottle> throttle;
    try {
        // All reads share one transaction, so that the account, its economy, refusals and throttle
        // belong together.
        storage->Transact(TransactionMode::Read, [&](StorageSession& s) {
            if (uid) {
                data = s.LoadServerData(*uid);
                economy = s.LoadEconomy(*uid);
                // Limited to the number the constant sets; older refusals are left out of the
                // output.
                refusals = s.LoadRefusals(*uid, kShownRefusals);
            }
            // Accounts and addresses keep their failed logins in the same kind of record and
            // differ only in the key.
            throttle = s.LoadLoginThrottle(uid ? AccountThrottleKey(*uid) : AddressThrottleKey(address));
            return true;
        });
    } catch (const StorageError& e) {
        std::cerr << "lumen-backend: " << e.what() << "\n";
        return 1;
    }
    Json out;
    if (uid) {
        // Tested before anything is printed, so standard output holds either a whole JSON document
        // or nothing.
        if (!data) {
            std::cerr << "lumen-backend: no account " << *uid << "\n";
            return 1;
        }
        out = Json(*data);
        // An account without an economy record simply has no economy key in the output.
        if (economy) {
            Json e = Json::object();
            e["adsAvailable"] = economy->adsAvailable;
            // A stored 0 stands for no time set and prints as null, not as a date in 1970.
            e["adRecoveryAt"] = economy->adRecoveryAt > 0 ? Json(UtcStamp(economy->adRecoveryAt)) : Json(nullptr);
            e["ticketsShortSince"] =
                economy->ticketsShortSince > 0 ? Json(UtcStamp(economy->ticketsShortSince)) : Json(nullptr);
            Json days = Json::array();
            // Turns the bit set into a list of day numbers. Days count from 1 and bits from 0, so
            // day 1 is bit 0 and day 3 is bit 2: a stored 5, binary 101, is read as days 1 and 3.
            for (int day = 1; day <= kNewcomerDays; ++day) {
                if (economy->newcomerDaysCollected & (1 << (day - 1))) days.push_back(day);
            }
            e["newcomerDaysCollected"] = days;
            e["registeredAt"] = economy->registeredAt;
            out["economy"] = e;
        }
        // Stays an empty array when there are no refusals, so the key is present for every account
        // shown.
        Json list = Json::array();
        for (const EarnRefusal& r : refusals) {
            list.push_back({{"at", r.at},
                            {"kind", r.kind},
                            {"coins", r.coins},
                            {"tickets", r.tickets},
                            {"reason", r.reason},
                            {"reference", r.reference}});
        }
        out["refusals"] = list;
    } else {
        // An address need not be known: one without failed logins prints a null throttle, and the
        // command still returns 0.
        out = Json::object();
        out["address"] = address;
    }
    out["loginThrottle"] = ThrottleJson(throttle);
    std::cout << DumpJson(out, 2) << "\n";
    return 0;
}

// Reads and checks the file before opening the database, so a file that cannot be used changes
// nothing there.
int Restore(const std::string& db, int64_t uid, const std::string& file) {
    // Binary mode passes the bytes on as they are, without translating line ends.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "lumen-backend: cannot read " << file << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    Result<Json> json = ReadJson(text.str());
    // Valid JSON of another kind, such as an array, is refused too, because syncVersion has to be
    // set as a member. The message tells the two cases apart.
    if (!json || !json->is_object()) {
        std::cerr << "lumen-backend: " << file << ": " << (json ? "not a JSON object" : json.error()) << "\n";
        return 1;
    }
    auto storage = OpenExisting(db);
    if (!storage) return 1;
    int32_t version = 0;
    bool found = false;
    try {
        // The version and the document are written in one transaction, so neither can change
        // without the other.
        storage->Transact(TransactionMode::Write, [&](StorageSession& s) {
            // Checked inside the transaction that writes, so that nothing is stored for an account
            // number that does not exist.
            found = s.AccountExists(uid);
            if (!found) return false;
            // A new version, so the copy on the player's device (older now) does not replace it.
            version = s.IncrementSyncVersion(uid);
            (*json)["syncVersion"] = version;
            // Dumped only after syncVersion was set, so the stored text carries the account's new
            // version, whatever number the operator's file held.
            s.StoreDocument(uid, Document::ClientData, DumpJson(*json));
            return true;
        });
    } catch (const StorageError& e) {
        std::cerr << "lumen-backend: " << e.what() << "\n";
        return 1;
    }
    // The message waits until the transaction is over; the version is printed only when an account
    // was found.
    if (!found) {
        std::cerr << "lumen-backend: no account " << uid << "\n";
        return 1;
    }
    std::cout << "uid " << uid << ": client data restored, syncVersion " << version << "\n";
    return 0;
}

constexpr const char* kDbHelp = "SQLite database file, or PostgreSQL database URL (postgresql://...).";

}  // namespace

// Declares the options of all four commands, parses once, and then runs the one command chosen.
// The options are bound to local variables by reference, so these have to stay alive until parsing
// is done.
int main(int argc, char** argv) {
    CLI::App app{
        "lumen-backend: the game server (accounts, currencies, achievements, daily reward, promo codes,\n"
        "sign-in links, event log) and the asset server of the story application."};
    // Demands exactly one command; none or two are parse errors.
    app.require_subcommand(1);

    // Receives the command line only. The file's settings go into a separate config further down,
    // and an option is copied over only if it was really given. Its initial values also serve as
    // the defaults in the help text.
    BackendConfig cli;
    std::string configFile;
    auto* serve = app.add_subcommand("serve",
                                     "Answer POST /api/<endpoint>.php, /api/log.php and /api/health.php, the local "
                                     "sign-in pages /login/vkauth.html and /login/gplayauth.html (for testing: "
                                     "they vouch for any account id typed in), and GET /assets/... from the "
                                     "content folder (its \"server\" folder is never served). Stops on SIGINT "
                                     "or SIGTERM.");
    serve->add_option("--config", configFile,
                      "JSON file with any of: host, port, db, content, clientWord, serverSecret, assetRoot, "
                      "threads, signInTokenLifetimeSeconds, deepLinkScheme, requestDeadlineMs, idleTimeoutMs, "
                      "maxConnectionsPerAddress, maxBodyBytes, maxLogBodyBytes, openEarns (for load tests only: "
                      "every signed earn is applied as sent, without the economy rules), accountLogins and "
                      "addressLogins "
                      "(the failed-login throttles: {\"freeFailures\": 3, \"firstDelaySeconds\": 1, "
                      "\"lockoutFailures\": 10, \"lockoutSeconds\": 900, \"forgetAfterSeconds\": 3600} for "
                      "accounts; 20 free and 100 to lock for addresses; past the free failures each wait "
                      "doubles), trustedProxies (addresses of load balancers whose X-Forwarded-For names the "
                      "client for those throttles). Command-line options win; relative "
                      "db and content paths are taken from the file's folder. serverSecret keys the stored "
                      "credential digests and the sign-in tokens; without it the server keeps one in "
                      "\"{db}.secret\" (made on first start, readable by its owner only), and with a "
                      "PostgreSQL database it must be set, the same for every instance. It is not a "
                      "command-line option, so it never shows in the process list. Changing it invalidates "
                      "every stored password.");
    // The option's handle is kept because its count tells whether the user gave it, which the
    // bound value alone cannot show. The same goes for the options below.
    auto* hostOpt = serve->add_option("--host", cli.host, "Address to listen on; loopback unless said otherwise.")
                        ->capture_default_str();
    auto* portOpt = serve
                        ->add_option("--port", cli.port,
                                     "Port; 0 picks a free one. The first line on stdout is "
                                     "\"listening on HOST:PORT\".")
                        ->capture_default_str();
    auto* dbOpt = serve
                      ->add_option("--db", cli.db,
                                   "SQLite database file (made when missing), or a PostgreSQL database "
                                   "(postgresql://user@host:port/name; its tables are made when missing), which "
                                   "several instances may share. The password belongs in the config file or a "
                                   "password file (PGPASSFILE), not on the command line.")
                      ->capture_default_str();
    auto* contentOpt = serve
                           ->add_option("--content", cli.content,
                                        "Content folder served under /assets. server/prices.json holds "
                                        "{\"choicePrices\": {\"<choice id>\": price}}, server/promocodes.json holds "
                                        "{\"CODE\": {\"coins\": n, \"tickets\": n}}.")
                           ->capture_default_str();
    // Not marked as required for the parser, since the word may come from the config file instead;
    // Serve checks the merged result.
    auto* wordOpt = serve->add_option("--client-word", cli.clientWord,
                                      "The shared client word: every request must carry it (one with another "
                                      "word is answered \"UPDATE_APP\"), and it keys the signature of earn "
                                      "requests. Required.");
    auto* rootOpt = serve
                        ->add_option("--asset-root", cli.assetRoot,
                                     "Global asset root inside the content folder, where profile/profile.json "
                                     "(achievement rewards) and promo/daily_reward.json (daily tiers) are read.")
                        ->capture_default_str();
    auto* threadsOpt = serve
                           ->add_option("--threads", cli.threads,
                                        "Worker threads that run the game requests (connections are served "
                                        "apart from them, so open connections need no thread). With PostgreSQL, "
                                        "also the most database connections the instance holds.")
                           ->capture_default_str();
    auto* deadlineOpt = serve
                            ->add_option("--request-deadline-ms", cli.requestDeadlineMs,
                                         "A whole request, headers and body, must arrive within this many "
                                         "milliseconds of its first byte, or the connection is closed.")
                            ->capture_default_str();
    auto* idleOpt = serve
                        ->add_option("--idle-timeout-ms", cli.idleTimeoutMs,
                                     "A kept-alive connection is closed after this many milliseconds without a "
                                     "request.")
                        ->capture_default_str();
    auto* perAddressOpt = serve
                              ->add_option("--max-connections-per-address", cli.maxConnectionsPerAddress,
                                           "Connections one client address may hold open; more are closed as "
                                           "they come. Behind a proxy every client has the proxy's address.")
                              ->capture_default_str();
    auto* lifetimeOpt = serve
                            ->add_option("--sign-in-lifetime", cli.signInTokenLifetimeSeconds,
                                         "Seconds a sign-in token from the sign-in pages stays valid.")
                            ->capture_default_str();
    auto* schemeOpt = serve
                          ->add_option("--deep-link-scheme", cli.deepLinkScheme,
                                       "Scheme of the deep link the sign-in pages return to.")
                          ->capture_default_str();

    auto* clockOpt = serve->add_option("--clock-file", cli.clockFile,
                                       "For tests: the server's time is read from this file (milliseconds "
                                       "since the epoch, in decimal) at every request; the system's time while "
                                       "it cannot be read.");

    // Bound by grant, show and restore alike, which is possible because only one command runs.
    std::string db;
    std::vector<int64_t> uids;
    int32_t coins = 0;
    int32_t tickets = 0;
    int32_t dailyDay = 0;
    auto* grant = app.add_subcommand("grant",
                                     "Add coins and tickets to accounts (negative amounts take away) or set "
                                     "their daily-reward day. A grant that would take a balance below zero is "
                                     "refused for that account, which then keeps its balances and day as they "
                                     "were; the exit code is 1 if any account was refused.");
    grant->add_option("--db", db, kDbHelp)->required();
    // The delimiter splits one argument into several numbers: --uid 4,8,15 grants to three
    // accounts.
    grant->add_option("--uid", uids, "Account numbers, separated by commas.")->required()->delimiter(',');
    grant->add_option("--coins", coins, "Coins to add (negative: to take away).");
    grant->add_option("--tickets", tickets, "Tickets to add (negative: to take away).");
    // The handle lets a day of 0 be told apart from no day given.
    auto* dailyOpt = grant->add_option("--daily-day", dailyDay, "New daily-reward day counter.");
    std::string grantClock;
    grant->add_option("--clock-file", grantClock,
                      "For tests: the time is read from this file (milliseconds since the epoch), as serve's "
                      "--clock-file.");

    // The -1 is never looked up: the option's count decides whether an account was named.
    int64_t showUid = -1;
    std::string showAddress;
    auto* show = app.add_subcommand("show",
                                    "Print an account's server data as JSON, with its economy state (\"economy\": "
                                    "rewarded ads left, since when its tickets are short, newcomer days paid), "
                                    "its latest refused earns and claims (\"refusals\") and its failed logins "
                                    "(\"loginThrottle\": the failures in a row, the last one, and until when "
                                    "no password is checked), or the failed logins of a client address.");
    show->add_option("--db", db, kDbHelp)->required();
    auto* showUidOpt = show->add_option("--uid", showUid, "Account number.");
    auto* showAddressOpt = show->add_option("--address", showAddress, "Client address, as the server log names it.");
    // Naming both is a parse error; naming neither is caught after parsing.
    showUidOpt->excludes(showAddressOpt);

    int64_t restoreUid = -1;
    std::string restoreFile;
    auto* restore = app.add_subcommand(
        "restore",
        "Replace an account's client data (save slots and the like) on the server with a JSON copy, and raise "
        "its syncVersion: the player's device then keeps its older copy to itself instead of uploading it "
        "over the restored one, and a fresh install (or a device without its local file) gets the restored "
        "copy.");
    restore->add_option("--db", db, kDbHelp)->required();
    restore->add_option("--uid", restoreUid, "Account number.")->required();
    restore->add_option("--file", restoreFile, "The client data to restore, a JSON object.")->required();

    // On a parse error or a help request this macro returns from main with the parser's exit code,
    // so the code below sees only complete input.
    CLI11_PARSE(app, argc, argv);

    // The dereference matters: it asks whether the command was parsed, while the pointer itself is
    // never null.
    if (*serve) {
        BackendConfig config;
        if (!configFile.empty()) {
            auto loaded = LoadBackendConfig(configFile);
            if (!loaded) {
                std::cerr << "lumen-backend: " << loaded.error() << "\n";
                return 2;
            }
            // Replaces the whole config first, so the command line has to be applied after it to
            // win.
            config = *loaded;
        }
        // With port 8080 in the file, --port 9000 gives 9000, and leaving the option out keeps
        // 8080 although cli.port holds a default. Comparing with the default would not do, because
        // a user may type that very value.
        if (hostOpt->count()) config.host = cli.host;
        if (portOpt->count()) config.port = cli.port;
        if (dbOpt->count()) {
            config.db = cli.db;
            // Warns only for a URL typed as an option; one from the config file never appears in
            // the process list.
            WarnOfPasswordOnCommandLine(cli.db);
        }
        if (contentOpt->count()) config.content = cli.content;
        if (wordOpt->count()) config.clientWord = cli.clientWord;
        if (rootOpt->count()) config.assetRoot = cli.assetRoot;
        if (threadsOpt->count()) config.threads = cli.threads;
        if (lifetimeOpt->count()) config.signInTokenLifetimeSeconds = cli.signInTokenLifetimeSeconds;
        if (schemeOpt->count()) config.deepLinkScheme = cli.deepLinkScheme;
        if (deadlineOpt->count()) config.requestDeadlineMs = cli.requestDeadlineMs;
        if (idleOpt->count()) config.idleTimeoutMs = cli.idleTimeoutMs;
        if (perAddressOpt->count()) config.maxConnectionsPerAddress = cli.maxConnectionsPerAddress;
        if (clockOpt->count()) config.clockFile = cli.clockFile;
        return Serve(config);
    }
    if (*grant) {
        // The day becomes an empty optional when it was not given, so Grant leaves the account's
        // day alone.
        return Grant(db, uids, coins, tickets, dailyOpt->count() ? std::optional<int32_t>(dailyDay) : std::nullopt,
                     grantClock);
    }
    // Caught before a database is opened, and answered with 2 as a usage error.
    if (*show && !showUidOpt->count() && !showAddressOpt->count()) {
        std::cerr << "lumen-backend: show needs --uid or --address\n";
        return 2;
    }
    if (*show) return Show(db, showUidOpt->count() ? std::optional<int64_t>(showUid) : std::nullopt, showAddress);
    if (*restore) return Restore(db, restoreUid, restoreFile);
    // The parser has already demanded a command, so one of the branches above has returned; this
    // is only the fallback.
    return 2;
}
