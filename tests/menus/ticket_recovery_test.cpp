// Tickets coming back, with the real lumen-backend and the clock pinned: the award after two,
// four and six hours (also when the menu was closed meanwhile), the cut at three tickets, the
// countdown, and the running period kept in the settings store and read back.
#include <gtest/gtest.h>

#include "menu_harness.h"
#include "platform/debug_log.h"
#include "state/time_text.h"

namespace lumen::menu_test {
namespace {

using namespace std::chrono_literals;

class TicketRecoveryTest : public ::testing::Test {
protected:
    /// From whatever the server holds now (a case before may have left a ticket or three): back
    /// to full first, which ends the server's record of the tickets being short, then to the
    /// count asked for, so that they are short (if they are) from the clock's time now.
    void SetTickets(int32_t tickets) {
        const int32_t held = h.ServerRecord().value("ticketsOnAccount", 0);
        if (held < 3) h.Grant(0, 3 - held);
        if (tickets != 3) h.Grant(0, tickets - 3);
        h.FetchServer();
    }
    void StorePeriod(TimeText::TimePoint begun) {
        h.settings.SetString("ticketRecoveryStartTime", MainMenu::FormatLocalTime(begun));
        h.settings.SetInt("startRecovetringTicket", 1);
    }
    /// Fixed steps until the next check (51 of them, 50 a second).
    void NextCheck() {
        MainMenu& menu = *h.menu().mainMenu;
        const int32_t delay = menu.m_Delay;
        h.StepUntil([&] { return menu.m_Delay < delay; }, 1.2, 0.01);
    }
    int32_t Tickets() { return h.owner->gameServerData.ticketsOnAccount; }

    MenuHarness h;
    const TimeText::TimePoint start = std::chrono::system_clock::from_time_t(1718445600);  // 2024-06-15 10:00 UTC
    TimeText::TimePoint now = start;
    // After the harness, which signs its account in on the real clock.
    TimeText::PinnedClock pinned{TimeText::Pin([this] { return now; })};
};

TEST_F(TicketRecoveryTest, ThePeriodFoundInTheStoreAwardsByTheHoursThatPassed) {
    struct Case {
        int32_t tickets;
        std::chrono::seconds elapsed;
        int32_t after;
    };
    const Case cases[] = {
        {0, 2h + 1s, 1},  // one ticket per two hours
        {0, 7h, 3},       // the program was closed: three at once
        {1, 5h, 3},       // two, which exactly fill up to three
        {2, 7h, 3},       // three earned, cut to the one missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tickets) + " tickets, " + std::to_string(c.elapsed.count()) + " s");
        SetTickets(c.tickets);
        StorePeriod(start);
        now = start + c.elapsed;
        h.Open();
        NextCheck();
        EXPECT_EQ(h.menu().mainMenu->recoveryEarnsSent, 1);
        ASSERT_TRUE(h.WaitForServer([&] { return Tickets() == c.after; }));
        EXPECT_EQ(h.ServerRecord().value("ticketsOnAccount", -1), c.after);
        // The period ended at the check, and a new one began at once: until the fetch answers,
        // the counters the menu sees are still short.
        EXPECT_EQ(h.settings.GetInt("startRecovetringTicket"), 1);
        EXPECT_EQ(h.settings.GetString("ticketRecoveryStartTime"), MainMenu::FormatLocalTime(now));
        now = start;
        h.settings.DeleteAll();
    }
}

TEST_F(TicketRecoveryTest, AtTwoHoursOneTicketComesAndANewPeriodBegins) {
    SetTickets(0);
    h.Open();
    h.Step();
    EXPECT_EQ(h.settings.GetInt("startRecovetringTicket"), 1);
    EXPECT_EQ(h.settings.GetString("ticketRecoveryStartTime"), MainMenu::FormatLocalTime(start));
    NextCheck();
    EXPECT_TRUE(h.menu().mainMenu->timerBackground->Visible());
    EXPECT_EQ(h.menu().mainMenu->timerTicket->Text(), "02:00:00");
    now = start + 54min + 51s;
    NextCheck();
    EXPECT_EQ(h.menu().mainMenu->timerTicket->Text(), "01:05:09");
    EXPECT_EQ(h.menu().mainMenu->recoveryEarnsSent, 0);

    now = start + 2h + 1s;
    NextCheck();
    EXPECT_EQ(h.menu().mainMenu->recoveryEarnsSent, 1);
    ASSERT_TRUE(h.WaitForServer([&] { return Tickets() == 1; }));
    h.Step();
    EXPECT_EQ(h.settings.GetString("ticketRecoveryStartTime"), MainMenu::FormatLocalTime(now));
    EXPECT_TRUE(h.menu().mainMenu->startRecovetringTicket);
}

TEST_F(TicketRecoveryTest, TicketsBoughtMeanwhileHideTheCountdownAndTheAwardIsNothing) {
    SetTickets(2);
    h.Open();
    h.Step();
    ASSERT_TRUE(h.menu().mainMenu->startRecovetringTicket);
    h.Grant(0, 3);
    h.FetchServer();
    NextCheck();
    EXPECT_FALSE(h.menu().mainMenu->timerBackground->Visible());
    now = start + 2h + 1s;
    NextCheck();
    EXPECT_EQ(h.menu().mainMenu->recoveryEarnsSent, 1) << "the earn goes out, for nothing";
    h.FetchServer();
    EXPECT_EQ(Tickets(), 5);
    h.StepSeconds(1.5);
    EXPECT_FALSE(h.menu().mainMenu->startRecovetringTicket) << "and no new period begins";
    EXPECT_EQ(h.settings.GetInt("startRecovetringTicket"), 0);
}

TEST_F(TicketRecoveryTest, TheStoredPeriodIsReadBackWithThreeTicketsButNotWithFour) {
    for (int32_t tickets : {3, 4}) {
        SCOPED_TRACE(tickets);
        SetTickets(tickets);
        StorePeriod(start - 1h);
        h.Open();
        EXPECT_EQ(h.menu().mainMenu->startRecovetringTicket, tickets == 3);
        EXPECT_EQ(h.menu().mainMenu->ticketRecoveryStartTime.has_value(), tickets == 3);
    }
}

TEST_F(TicketRecoveryTest, AnUnreadableStartBeginsANewPeriodInsteadOfOneThatNeverEnds) {
    SetTickets(0);
    h.settings.SetString("ticketRecoveryStartTime", "когда-то");
    h.settings.SetInt("startRecovetringTicket", 1);
    LogCapture log;
    h.Open();
    h.Step();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "the ticket recovery start \"когда-то\" cannot be read"));
    EXPECT_EQ(h.settings.GetString("ticketRecoveryStartTime"), MainMenu::FormatLocalTime(start));
}

TEST(CountdownText, HoursMinutesAndSecondsTwoDigitsEach) {
    EXPECT_EQ(MainMenu::CountdownText(1h + 5min + 9s), "01:05:09");
    EXPECT_EQ(MainMenu::CountdownText(2h), "02:00:00");
    EXPECT_EQ(MainMenu::CountdownText(-5s), "00:00:00");
    const auto t = std::chrono::system_clock::from_time_t(1718445600);
    EXPECT_EQ(MainMenu::ParseLocalTime(MainMenu::FormatLocalTime(t)), t);
    for (const char* bad : {"", "15.06.2024", "32.01.2024 10:00:00", "15.06.2024 10:00:00x"}) {
        EXPECT_FALSE(MainMenu::ParseLocalTime(bad)) << bad;
    }
}

}  // namespace
}  // namespace lumen::menu_test
