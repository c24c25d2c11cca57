// Every text the program itself can show (statuses, pop-ups, blocking screens, buttons,
// errors), by its localization key: the Russian text, or the English one of the start-up
// statuses that have always been keys in English. The code that shows one names it from here;
// the demo's sheets test reads All() and checks that the demo's global sheet translates each
// into every language the demo ships. A new screen adds its keys here, to All(), and its rows
// to tools/demo-content/story/global/menu_loc_sheet.tsv (see README.md of this folder).
//
// Texts that come with the content (scripts, menu.json, the profile catalogue) are not here:
// their own sheets carry them.
#pragma once

#include <span>
#include <string_view>

namespace lumen {

struct ProgramTexts {
    // [SECTION] start-up statuses
    static constexpr const char* kStatusFirstRequest = "...";
    static constexpr const char* kStatusMenu = "Получаем информацию о меню...";
    static constexpr const char* kStatusVersions = "Получаем информацию о версиях...";
    static constexpr const char* kStatusNewComer = "Получаем информацию о бонусах...";
    static constexpr const char* kStatusDailyReward = "Получаем информацию об акциях...";
    static constexpr const char* kStatusProfileCatalogue = "Получаем информацию о профиле...";
    static constexpr const char* kStatusPlayer = "Получаем информацию об игроке...";
    static constexpr const char* kStatusSignIns = "Получаем привязки игрока...";
    static constexpr const char* kStatusServerData = "Получаем данные игрока...";
    static constexpr const char* kStatusPublicProfile = "Получаем профиль игрока...";
    static constexpr const char* kStatusRestoringClientData = "Восстанавливаем игровые данные...";
    static constexpr const char* kStatusClientData = "Получаем игровые данные...";
    static constexpr const char* kStatusLoadingMenu = "Загружаем меню...";
    static constexpr const char* kStatusStartingMenu = "Запускаем меню...";
    static constexpr const char* kStatusBadServer = "Bad server. Finding new server...";
    static constexpr const char* kStatusFirstRequestTimeout = "Timeout with server on first request...";
    static constexpr const char* kStatusLoadingError = "Error while loading...";

    // [SECTION] the loading screen
    static constexpr const char* kSlowLoading = "Загрузка идёт дольше обычного. Проверьте подключение к интернету.";
    static constexpr const char* kOk = "Хорошо";
    static constexpr const char* kStatusScript = "Подготавливаем сценарий...";
    static constexpr const char* kStatusCharacters = "Подготавливаем персонажей...";
    /// The light-hearted lines rotated while an episode loads.
    static std::span<const char* const> LoadingMessages();

    // [SECTION] the blocking screens ("Нет связи с сервером" and "Ошибка на стороне сервера"
    // are the request layer's problems, MainWebServerPromise)
    static constexpr const char* kNoConnectionTitle = "Нет соединения";
    static constexpr const char* kReconnect = "Переподключиться";
    static constexpr const char* kQuit = "Выйти";
    /// While start-up finds no server: {0} the address, {1} the seconds between attempts.
    static constexpr const char* kNoServerExplanation =
        "Нет связи с игровым сервером {0}. Повторяем попытку каждые {1} с.";
    static constexpr const char* kUpdateTitle = "Доступно обновление";
    static constexpr const char* kUpdateMessage = "Вышла новая версия игры. Обновите приложение, чтобы продолжить.";
    static constexpr const char* kUpdateButton = "Обновить";
    static constexpr const char* kErrorTitle = "Что-то пошло не так";
    static constexpr const char* kErrorMessage = "Произошла непредвиденная ошибка.";
    static constexpr const char* kContactSupport = "Написать в поддержку";

    // [SECTION] the story scene
    static constexpr const char* kMenuButton = "Меню";
    static constexpr const char* kStatsButton = "Стат.";
    static constexpr const char* kNotEnoughTickets = "Недостаточно билетов";
    static constexpr const char* kNotEnoughCoins = "Недостаточно монет";
    static constexpr const char* kStoryLoadFailed = "Не удалось загрузить историю. Проверьте подключение к сети.";
    static constexpr const char* kRetry = "Повторить";
    static constexpr const char* kToTheMenu = "В меню";
    static constexpr const char* kEndOfEpisode = "Конец эпизода";
    static constexpr const char* kNextEpisode = "Следующий эпизод";
    static constexpr const char* kNextEpisodeSoon = "Следующий эпизод скоро выйдет!";
    static constexpr const char* kStats = "Характеристики";
    static constexpr const char* kNewAchievement = "Новое достижение!";

    /// Every key the program can show: the ones above, the request layer's problems, the
    /// server panel's texts and those of the menu's stand-in.
    static std::span<const std::string_view> All();
    /// Those start-up can show before any sheet has come from the server: the program carries
    /// their translations itself (resources/Texts/menu_loc_sheet.tsv).
    static std::span<const std::string_view> BeforeTheServer();
};

}  // namespace lumen
