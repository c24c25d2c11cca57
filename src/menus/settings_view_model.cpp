/*
 * Holds the logic behind the settings panel: it changes stored settings, measures and clears the
 * caches, sends promotion codes, builds the readable account id and opens links. It knows nothing
 * of the view and reports through events. Initialize raises the current values without changing a
 * setting, so it can be repeated, but listeners have to subscribe first. A command usually writes
 * to the shared settings or account data and then raises the matching event. Replies to a
 * promotion code may come after the model is gone, so their handlers check a lifetime token.
 */
#include "menus/settings_view_model.h"

#include <system_error>

#include "account/notification_manager.h"
#include "account/settings_data.h"
#include "account/user_data_manager.h"
#include "menus/menu_requests.h"
#include "platform/debug_log.h"
#include "platform/ui/clipboard.h"
#include "server/account_requests.h"
#include "server/currency_requests.h"
#include "server/link_manager.h"
#include "startup/localization_key_text_setter.h"
#include "startup/localization_service.h"
#include "state/menu_data.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

// UpdateUID adds this prefix and CopyUIDClipboard removes it, so both have to use the same text.
constexpr const char* kUidPrefix = "UID: ";
constexpr uint64_t kMebibyte = 1048576;

// Counts what it can and does not fail: an empty path or a missing folder gives 0, a file whose
// size cannot be read is skipped, and an error while walking ends the loop with the total so far.
uint64_t FolderBytes(const fs::path& folder) {
    if (folder.empty()) return 0;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    uint64_t total = 0;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError)) {
            const uintmax_t size = it->file_size(sizeError);
            if (!sizeError) total += size;
        }
    }
    return total;
}

// Removes the folder itself along with its contents, so whoever writes there next has to create it
// again. A failure is only logged, and part of the files may already be gone.
void ClearFolder(const fs::path& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    if (!fs::exists(folder, ec)) return;
    fs::remove_all(folder, ec);
    if (ec) DebugLog::Warning("settings: cannot clear " + folder.string() + ": " + ec.message());
}

bool IsWebLink(const std::string& link) {
    auto starts = [&](std::string_view prefix) { return link.rfind(prefix, 0) == 0 && link.size() > prefix.size(); };
    return starts("https://") || starts("http://");
}

}  // namespace

SettingsViewModel::SettingsViewModel(SettingsServices services) : services_(std::move(services)) {}

SettingsViewModel::~SettingsViewModel() = default;

void SettingsViewModel::Initialize() {
    UpdateCacheText();
    UpdateUID();
    OnSoundChanged.Raise(SettingsData::soundSetting());
    OnMusicChanged.Raise(SettingsData::musicSetting());
    OnTextureChanged.Raise(SettingsData::textureSetting());
    OnTextTypeChanged.Raise(SettingsData::textTypeSetting());
    OnNotificationChanged.Raise(SettingsData::notificationSetting());
    // The stored code is turned into the list index the view works with, for example "de" into 2.
    OnLanguageChanged.Raise(LanguageCodeToInt(SettingsData::languageSetting()));
}

// [SECTION] switches

void SettingsViewModel::SoundSwitch() {
    SettingsData::soundSetting(!SettingsData::soundSetting());
    // The value is read back from the settings, so listeners get what was stored. The other
    // switches work the same way.
    OnSoundChanged.Raise(SettingsData::soundSetting());
}

void SettingsViewModel::MusicSwitch() {
    SettingsData::musicSetting(!SettingsData::musicSetting());
    OnMusicChanged.Raise(SettingsData::musicSetting());
}

void SettingsViewModel::TextureSwitch() {
    SettingsData::textureSetting(!SettingsData::textureSetting());
    OnTextureChanged.Raise(SettingsData::textureSetting());
}

void SettingsViewModel::TextTypeSwitch() {
    SettingsData::textTypeSetting(!SettingsData::textTypeSetting());
    OnTextTypeChanged.Raise(SettingsData::textTypeSetting());
}

void SettingsViewModel::NotificationSwitch() {
    SettingsData::notificationSetting(!SettingsData::notificationSetting());
    // The setting has already been flipped here, so this is the case of turning notifications off.
    // Turning them on schedules nothing at this point.
    if (!SettingsData::notificationSetting() && NotificationManager::instance) {
        NotificationManager::instance->CancelAllReminders();
    }
    OnNotificationChanged.Raise(SettingsData::notificationSetting());
}

// [SECTION] language

void SettingsViewModel::LanguageChanged(int32_t newLanguage) {
    // The bounds check guards the array access; an index outside it leaves the stored language as
    // it was.
    if (newLanguage >= 0 && newLanguage < int32_t(SettingsData::kLanguageCodes.size())) {
        SettingsData::languageSetting(SettingsData::kLanguageCodes[size_t(newLanguage)]);
        LocalizationService::SetCurrentLanguage(SettingsData::languageSetting());
    }
    // Texts are refreshed after the language is set, since they are looked up in the current one.
    // The cache line and the id are put together from translated words and have to be built anew.
    LocalizationKeyTextSetter::UpdateAll();
    UpdateCacheText();
    UpdateUID();
    OnLanguageChanged.Raise(newLanguage);
}

// Only ASCII letters are lowered and the whole code has to match: "DE" gives 2, while "de-DE"
// falls through to 1, English, like any unknown code.
int32_t SettingsViewModel::LanguageCodeToInt(const std::string& languageCode) {
    std::string code;
    for (char c : languageCode) code += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (code == "ru") return 0;
    if (code == "de") return 2;
    if (code == "es") return 3;
    if (code == "tr") return 4;
    if (code == "pt") return 5;
    return 1;
}

// [SECTION] cache

uint64_t SettingsViewModel::CacheBytes() const {
    return FolderBytes(services_.downloadCacheFolder) + FolderBytes(services_.assetCacheFolder);
}

void SettingsViewModel::UpdateCacheText() {
    // Integer division drops the fraction: 5767168 bytes are 5.5 mebibytes and show as 5, and less
    // than one shows as 0.
    const std::string text =
        LocalizationService::GetText("Очистить кэш") + " (" + std::to_string(CacheBytes() / kMebibyte) + ")mB";
    OnCacheSizeChanged.Raise(text);
}

void SettingsViewModel::ClearCache() {
    ClearFolder(services_.downloadCacheFolder);
    ClearFolder(services_.assetCacheFolder);
    OnShowCacheCleared.Raise();
    // The size is measured again from disk, so files that could not be removed still count.
    UpdateCacheText();
}

// [SECTION] promotion codes

bool SettingsViewModel::PromoCodeEnabled() const {
    // The menu data is asked for on each call; without a source or without data the promotion row
    // stays hidden.
    const MenuData* menu = services_.menu ? services_.menu() : nullptr;
    return menu && menu->PromoCodeEnabled > 0;
}

void SettingsViewModel::CheckPromoCode(const std::string& code) {
    UserDataManager* owner = UserDataManager::singleton;
    if (owner) {
        // A code already in the account's list is refused on the spot, without a request. The
        // match is exact, including case.
        for (const std::string& used : owner->gameServerData.promocodes) {
            if (used == code) {
                OnShowPromoNotOk.Raise();
                return;
            }
        }
    }
    // A second press while the first code is on its way would only be refused as used.
    if (promoPending_) return;
    promoPending_ = true;
    std::weak_ptr<int> alive = alive_;
    auto request = NewRequest<GetPromocode>(code);
    request->OnSuccess([this, alive](const std::string&) {
        if (!alive.expired()) OnShowPromoOk.Raise();
    });
    request->OnFail([this, alive](const std::string&) {
        if (!alive.expired()) OnShowPromoNotOk.Raise();
    });
    request->OnResolved([this, alive](const std::string&) {
        if (alive.expired()) return;
        // The mark is cleared only here, so another code can be sent only once this handler has
        // run.
        promoPending_ = false;
        menu_requests::FetchGameServer(alive);
    });
}

// [SECTION] account id

void SettingsViewModel::CopyUIDClipboard(const std::string& uid) {
    std::string text = uid;
    // "UID: X" becomes "X"; text without the prefix is copied whole.
    if (text.rfind(kUidPrefix, 0) == 0) text = text.substr(std::string_view(kUidPrefix).size());
    if (services_.clipboard) services_.clipboard->SetText(text);
    OnUIDCopied.Raise();
}

void SettingsViewModel::UpdateUID() { OnUIDChanged.Raise(kUidPrefix + GetReadableUID()); }

std::string SettingsViewModel::GetReadableUID() const {
    const int32_t uid = UserDataManager::singleton ? UserDataManager::singleton->LastUid : 0;
    return ReadableUID(uid, LinkManager::GetServerID());
}

// For uid 5, x is 1017: 1017 / 100 = 10 picks adjective 10, and 101 % 54 = 47 picks noun 47,
// giving "ЗадорныйШут#5:" and the server id before translation. A uid of 1000000000 wraps x to
// -1294966294, so negative values have to work too.
std::string SettingsViewModel::ReadableUID(int32_t uid, const std::string& serverId) {
    // 32-bit arithmetic as on the other clients, so one account reads the same everywhere.
    const int32_t x = int32_t(uint32_t(uid) * 3u + 1002u);
    // Rounds down and keeps the result within 0 to count - 1. For -250, 100 and 40 the quotient -2
    // becomes -3, and the remainder -3 becomes 37.
    auto index = [](int32_t value, int32_t divisor, int32_t count) {
        int32_t q = value / divisor;
        if (value < 0 && value % divisor != 0) --q;  // rounded down
        int32_t r = q % count;
        return size_t(r < 0 ? r + count : r);
    };
    return LocalizationService::GetText(Adjectives()[index(x, 100, 40)]) +
           LocalizationService::GetText(Nouns()[index(x, 10, 54)]) + "#" + std::to_string(uid) + ":" + serverId;
}

// [SECTION] the server's copy, deletion, links

void SettingsViewModel::SyncServerToLocal() {
    UserDataManager* owner = UserDataManager::singleton;
    if (!owner) return;
    // The local data goes first and the full reload is requested before the start scene loads, so
    // that scene begins with both in place.
    owner->DeleteLocalUserData();
    owner->SetFullReload();
    owner->LoadStartScene();
}

// The lumen:: qualifier is needed because inside this class the plain name means the method. No
// handlers are attached, so the outcome is not reported here.
void SettingsViewModel::DeleteAccount() { NewRequest<lumen::DeleteAccount>(); }

void SettingsViewModel::OpenLink(const std::string& link) {
    // The link is used as a text key first, so a translation may replace it. That is why the check
    // looks at the result and not at the argument.
    const std::string url = LocalizationService::GetText(link);
    if (!IsWebLink(url)) {
        DebugLog::Warning("settings: not a web link, not opened: " + url.substr(0, 200));
        return;
    }
    if (services_.openLink) {
        services_.openLink(url);
    } else {
        LinkManager::OpenLinkExternal(url);
    }
}

// [SECTION] words of the readable id

const std::vector<std::string>& SettingsViewModel::Adjectives() {
    // ReadableUID picks by position and assumes exactly 40 entries; reordering them would change
    // the names players already see.
    static const std::vector<std::string> words = {
        "Активный",  "Бодрый",    "Весёлый",   "Волшебный",  "Глубокий", "Гордый",   "Грустный",  "Добрый",
        "Живой",     "Забавный",  "Задорный",  "Задумчивый", "Игривый",  "Ласковый", "Легкий",    "Лукавый",
        "Милый",     "Мудрый",    "Наивный",   "Нежный",     "Ночной",   "Пылкий",   "Радостный", "Резкий",
        "Смешливый", "Солнечный", "Спокойный", "Серьёзный",  "Стойкий",  "Тёплый",   "Точный",    "Тихий",
        "Умный",     "Чистый",    "Чуткий",    "Яркий",      "Светлый",  "Ясный",    "Душный",    "Нудный"};
    return words;
}

const std::vector<std::string>& SettingsViewModel::Nouns() {
    // The same holds here with 54 entries: a shorter list would let the index run past its end.
    static const std::vector<std::string> words = {
        "Активист",  "Автор",     "Актёр",   "Артист",    "Бармен",    "Детектив",  "Герой",     "Гид",
        "Журналист", "Звездочёт", "Инженер", "Капитан",   "Картёжник", "Критик",    "Кукловод",  "Лидер",
        "Ловкач",    "Лирик",     "Маг",     "Мастер",    "Мечник",    "Мим",       "Механик",   "Музыкант",
        "Ниндзя",    "Оратор",    "Певец",   "Персонаж",  "Повар",     "Писатель",  "Поэт",      "Разведчик",
        "Режиссёр",  "Романтик",  "Рыбак",   "Сказочник", "Солдат",    "Строитель", "Сценарист", "Странник",
        "Танцор",    "Техник",    "Трубач",  "Фокусник",  "Философ",   "Художник",  "Шаман",     "Шут",
        "Ученик",    "Проводник", "Воин",    "Оператор",  "Турист",    "Электрик"};
    return words;
}

}  // namespace lumen
