/*
 * Fills in the form fields, the script name and the sendOnCreation flag of each currency request,
 * and interprets the answers of some of them. The earn request also signs its fields: one
 * operation id goes into the form and into the canonical text, from which the signature is
 * computed. The two purchases decide by the answer's content, an empty one being a refusal and a
 * leading "g" a success.
 */
#include "server/currency_requests.h"

#include "platform/crypto.h"
#include "server/logs_manager.h"

namespace lumen {

// [SECTION] AskServerToEarn

std::string AskServerToEarn::CanonicalText(int32_t ticket, int32_t gold,
                                           const std::optional<std::string>& slotsStoryTAG,
                                           const std::optional<std::string>& etude_definition,
                                           const std::optional<std::string>& profileElement, const std::string& opId) {
    // Field order and raw values are part of what gets signed, so any change here changes the
    // signature. Ticket 0, gold 50, no optional fields and id "X" give "ticket=0&gold=50&op_id=X".
    std::string text = "ticket=" + std::to_string(ticket) + "&gold=" + std::to_string(gold);
    if (slotsStoryTAG) text += "&slotsStoryTAG=" + *slotsStoryTAG;
    if (etude_definition) text += "&etude_definition=" + *etude_definition;
    if (profileElement) text += "&profileElement=" + *profileElement;
    text += "&op_id=" + opId;
    return text;
}

std::string AskServerToEarn::Signature(const std::string& canonical, const std::string& clientWord) {
    // The HMAC takes the key first and the message second, the reverse of this method's own
    // parameters; both are strings, so the compiler would not notice a swap.
    return Crypto::HmacSha256Base64(clientWord, canonical);
}

AskServerToEarn::AskServerToEarn(int32_t ticket, int32_t gold, std::optional<std::string> slotsStoryTAG,
                                 std::optional<std::string> etude_definition, std::optional<std::string> profileElement)
    : earnsOnly_(ticket >= 0 && gold >= 0) {
    // One negative amount is enough to make this a spend: ticket 1 with gold -10 leaves earnsOnly_
    // false, while 0 and 0 count as earning.
    form.emplace_back("ticket", std::to_string(ticket));
    form.emplace_back("gold", std::to_string(gold));
    if (slotsStoryTAG) form.emplace_back("slotsStoryTAG", *slotsStoryTAG);
    if (etude_definition) form.emplace_back("etude_definition", *etude_definition);
    if (profileElement) form.emplace_back("profileElement", *profileElement);
    // One id for the operation: every re-send carries it, so the server applies it once.
    std::string opId = Crypto::NewGuid();
    form.emplace_back("op_id", opId);
    // Takes the same values and the same id as the form, so the signature matches what is sent.
    // The signature itself is added last and is not part of the signed text.
    std::string canonical = CanonicalText(ticket, gold, slotsStoryTAG, etude_definition, profileElement, opId);
    form.emplace_back("signature", Signature(canonical, syncMess()));
    apiLink = "earnData.php";
    sendOnCreation = true;
}

void AskServerToEarn::ParseFail(const std::string& answer) {
    Json data = Json::object();
    data["error"] = answer;
    // The report goes out before Fail, ahead of any reaction to the failure.
    LogsManager::SendLog(LogType::ERROR_ASK_SERVER_TO_EARN_FAILED, data);
    Fail(answer);
}

// [SECTION] Prices and purchases

FetchChoicePrice::FetchChoicePrice(int32_t _ChoiceID) {
    form.emplace_back("action", "fetch");
    form.emplace_back("choiceid", std::to_string(_ChoiceID));
    apiLink = "priceData.php";
    sendOnCreation = true;
}

MakeChoice::MakeChoice(int32_t _ChoiceID) {
    form.emplace_back("action", "makeChoice");
    form.emplace_back("choiceid", std::to_string(_ChoiceID));
    apiLink = "priceData.php";
    sendOnCreation = true;
}

void MakeChoice::ParseSuccess(const std::string& answer) {
    if (answer.empty()) {
        Fail("[SERVER] Not enough Money on account");
        return;
    }
    if (answer[0] == 'g') Success("");
}

MakeTicket::MakeTicket() {
    form.emplace_back("action", "makeTicket");
    // Shares priceData.php with the choice requests; the action tells them apart, and the id is a
    // fixed -1 because no choice is involved.
    form.emplace_back("choiceid", "-1");
    apiLink = "priceData.php";
    sendOnCreation = true;
}

void MakeTicket::ParseSuccess(const std::string& answer) {
    if (answer.empty()) {
        Fail("[SERVER] Not enough Tickets on account");
        return;
    }
    if (answer[0] == 'g') Success("");
}

GetPromocode::GetPromocode(std::string _Promocode) : promocode(std::move(_Promocode)) {
    form.emplace_back("promocode", promocode);
    apiLink = "getPromocode.php";
    sendOnCreation = true;
}

FetchSHopItemExpiration::FetchSHopItemExpiration(std::string ID) {
    form.emplace_back("id", std::move(ID));
    apiLink = "shopTimedPacks.php";
    sendOnCreation = true;
}

}  // namespace lumen
