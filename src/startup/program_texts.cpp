/*
 * Gathers the Russian texts the program shows, which are also their own translation keys, into
 * constant arrays and hands them out as spans. The full list draws on constants of several
 * classes, on the loading messages by index and on literals that repeat wording used elsewhere. A
 * smaller list repeats some of its entries. Everything is fixed at compile time, so there is no
 * set-up and no order of calls to keep.
 */
#include "startup/program_texts.h"

#include <array>

#include "server/choose_server_view_model.h"
#include "server/main_web_server_promise.h"

namespace lumen {
namespace {

using P = ProgramTexts;

// Has to be constexpr because kAll reads its elements at compile time. The full list names the
// indexes 0 to 5 by hand, so a seventh message needs the size raised to 7 and a further entry for
// index 6 there. Taking a message out without lowering the size would leave a null pointer in the
// last place.
constexpr std::array<const char*, 6> kLoadingMessages = {
    "Расставляем декорации...",     "Герои учат свои реплики...",         "Завариваем чай для персонажей...",
    "Зажигаем фонари на улицах...", "Перелистываем страницы сценария...", "Настраиваем музыку...",
};

// The one list. A key shown by a new screen goes here too.
constexpr auto kAll = std::to_array<std::string_view>({
    // start-up
    P::kStatusFirstRequest,
    P::kStatusMenu,
    P::kStatusVersions,
    P::kStatusNewComer,
    P::kStatusDailyReward,
    P::kStatusProfileCatalogue,
    P::kStatusPlayer,
    P::kStatusSignIns,
    P::kStatusServerData,
    P::kStatusPublicProfile,
    P::kStatusRestoringClientData,
    P::kStatusClientData,
    P::kStatusLoadingMenu,
    P::kStatusStartingMenu,
    P::kStatusBadServer,
    P::kStatusFirstRequestTimeout,
    P::kStatusLoadingError,
    // the loading screen
    P::kSlowLoading,
    P::kOk,
    P::kStatusScript,
    P::kStatusCharacters,
    kLoadingMessages[0],
    kLoadingMessages[1],
    kLoadingMessages[2],
    kLoadingMessages[3],
    kLoadingMessages[4],
    kLoadingMessages[5],
    // the blocking screens
    P::kNoConnectionTitle,
    MainWebServerPromise::kNoConnection,
    MainWebServerPromise::kServerSideError,
    P::kReconnect,
    P::kQuit,
    P::kNoServerExplanation,
    P::kUpdateTitle,
    P::kUpdateMessage,
    P::kUpdateButton,
    P::kErrorTitle,
    P::kErrorMessage,
    P::kContactSupport,
    // the story scene
    P::kMenuButton,
    P::kStatsButton,
    P::kNotEnoughTickets,
    P::kNotEnoughCoins,
    P::kStoryLoadFailed,
    P::kRetry,
    P::kToTheMenu,
    P::kEndOfEpisode,
    P::kNextEpisode,
    P::kNextEpisodeSoon,
    P::kStats,
    P::kNewAchievement,
    "Заново",
    "Эта история недоступна.",
    // the server panel
    ChooseServerViewModel::kCurrentServer,
    ChooseServerViewModel::kStatus,
    ChooseServerViewModel::kConnectTo,
    ChooseServerViewModel::kSwitchWarning,
    // the wardrobe and the cut-scenes (their views name them themselves for now)
    "Гардероб",
    "Подготавливаем гардероб...",
    "Внешность",
    "Причёска",
    "Одежда",
    "Украшения",
    "Сохранить",
    "Назад",
    "Ничего",
    "Сохранить в профиль",
    "Сохранено",
    "Понравилась сцена? Сохраните её в профиль!",
    "Сцена сохранена в профиль",
    "Закрыть",
    // the menu's stand-in (apps/lumen/menu_stand_in.cpp), until the menus come
    "Вы прошли всю историю!",
    "Новая серия ждёт вас!",
    "Продолжим с того же места?",
    "Истории пока не загружены",
    "История пройдена",
    "Играть",
    "Завершено",
    "В разработке",
    "Подготавливаем интерфейсы...",
    "Ищем интерфейсы...",
    "Эта серия ещё в разработке",
    "Эта серия доступна с абонементом истории",
    // the profile tab (src/menus/profile_tab.cpp names them itself)
    "Профиль",
    "В игре с:",
    "Дней входа:",
    "Серий пройдено:",
    "Достижения:",
    "Изменить",
    "Готово",
    "Имя",
    "Достижения",
    "Все",
    "Сохранённые сцены",
    "Сохраняйте понравившиеся сцены из историй, и они появятся здесь.",
    "Здесь пока пусто",
    "Иконки",
    "Рамки",
    "Билеты",
    "Как вас зовут?",
    "Отмена",
    "Купить",
    "Купить «{0}» за {1} монет?",
    "Недостаточно монет. Их можно получить в магазине.",
    "В магазин",
    "Удалить сцену из профиля?",
    "Удалить",
    "Скрытое достижение",
    "Прогресс:",
    // rewards: the daily reward, the shop's ads, the newcomer promo (src/menus)
    "Ежедневная награда",
    "День",
    "Получить",
    "Обработка...",
    "Получено",
    "Ошибка",
    "Ежедневная награда ждёт",
    "Забери свой бонус и продолжай историю",
    "Магазин",
    "Бесплатные монеты",
    "Посмотрите рекламу и получите 2 монеты",
    "Смотреть рекламу",
    "...",
    "Монеты получены!",
    "Подарки новичку",
    "Награда",
    "дн",
    "ч",
});

// Each of these entries also stands in kAll, and a text added here needs its own entry there. Both
// lists use the same constants, so a change of wording reaches them together. The size is deduced
// from the entries.
constexpr auto kBeforeTheServer = std::to_array<std::string_view>({
    P::kStatusFirstRequest,
    P::kStatusBadServer,
    P::kStatusFirstRequestTimeout,
    P::kStatusLoadingError,
    P::kNoConnectionTitle,
    P::kNoServerExplanation,
    P::kReconnect,
    P::kQuit,
    P::kSlowLoading,
    P::kOk,
});

}  // namespace

// The span views an array with static storage: it stays valid for the whole run, and the caller
// has nothing to free.
std::span<const std::string_view> ProgramTexts::BeforeTheServer() { return kBeforeTheServer; }

// Elements are zero-terminated pointers here, unlike the string views of the other two lists.
std::span<const char* const> ProgramTexts::LoadingMessages() { return kLoadingMessages; }

// Entries come in the order written, and repeats are not filtered out. A literal in the list does
// not follow a change made in the view that shows it; both must be edited together, or the list
// keeps a key that no longer matches the screen.
std::span<const std::string_view> ProgramTexts::All() { return kAll; }

}  // namespace lumen
