// Requests that earn or spend currencies: the signed earn request, the paid-choice and ticket
// purchases, choice prices, promo codes and the timed shop packs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/main_web_server_promise.h"

namespace lumen {

/// "earnData.php": "ticket", "gold", the optional "slotsStoryTAG", "etude_definition" and
/// "profileElement" (present when given, even empty), "op_id", "signature". Negative amounts
/// spend. Re-sent on failure with the same op_id and signature; the final failure is
/// reported as ERROR_ASK_SERVER_TO_EARN_FAILED.
class AskServerToEarn : public MainWebServerPromise {
public:
    AskServerToEarn(int32_t ticket, int32_t gold, std::optional<std::string> slotsStoryTAG = std::nullopt,
                    std::optional<std::string> etude_definition = std::nullopt,
                    std::optional<std::string> profileElement = std::nullopt);

    bool retryOnFail() const override { return true; }
    void ParseFail(const std::string& answer) override;
    const char* ClassName() const override { return "AskServerToEarn"; }
    /// Kept when it only earns (the coins of a watched ad); a spend never is.
    bool KeptUntilDelivered() const override { return earnsOnly_; }

    /// The signed text: "ticket=..&gold=.." then each present optional field, then "&op_id=..";
    /// values raw, not URL-encoded.
    static std::string CanonicalText(int32_t ticket, int32_t gold, const std::optional<std::string>& slotsStoryTAG,
                                     const std::optional<std::string>& etude_definition,
                                     const std::optional<std::string>& profileElement, const std::string& opId);
    /// Base64 of HMAC-SHA256 over the canonical text, keyed with the client word.
    static std::string Signature(const std::string& canonical, const std::string& clientWord);

private:
    bool earnsOnly_ = false;
};

/// "priceData.php", "action"="fetch", "choiceid"; answer: the price.
class FetchChoicePrice : public MainWebServerPromise {
public:
    explicit FetchChoicePrice(int32_t _ChoiceID);
    const char* ClassName() const override { return "FetchChoicePrice"; }
};

/// "priceData.php", "action"="makeChoice", "choiceid". Paid: an answer beginning with "g",
/// which succeeds with an empty answer; any other answer resolves nothing.
class MakeChoice : public MainWebServerPromise {
public:
    explicit MakeChoice(int32_t _ChoiceID);
    void ParseSuccess(const std::string& answer) override;
    const char* ClassName() const override { return "MakeChoice"; }
};

/// "priceData.php", "action"="makeTicket", "choiceid"=-1: spends one ticket. As MakeChoice.
class MakeTicket : public MainWebServerPromise {
public:
    MakeTicket();
    void ParseSuccess(const std::string& answer) override;
    const char* ClassName() const override { return "MakeTicket"; }
};

/// "getPromocode.php", "promocode".
class GetPromocode : public MainWebServerPromise {
public:
    explicit GetPromocode(std::string _Promocode);
    const char* ClassName() const override { return "GetPromocode"; }

    std::string promocode;
};

/// "shopTimedPacks.php", "id". No screen sends it.
class FetchSHopItemExpiration : public MainWebServerPromise {
public:
    explicit FetchSHopItemExpiration(std::string ID);
    const char* ClassName() const override { return "FetchSHopItemExpiration"; }
};

}  // namespace lumen
