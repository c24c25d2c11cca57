// Characters, their layers and the wardrobe records.
#include <gtest/gtest.h>

#include "state/character.h"
#include "state/clothing_char_data.h"

namespace lumen {
namespace {

TEST(CharacterLayers, SetByNameTable) {
    struct Case {
        const char* layer;
        // A pointer to member lets each row name the field that its layer must land in, so one
        // loop can check all nine.
        std::string Character::*field;
    };
    const Case cases[] = {
        {"bodytype", &Character::BodyType}, {"BodyState", &Character::BodyState}, {"FACESTATE", &Character::FaceState},
        {"makeup", &Character::MakeUp},     {"Trinkets", &Character::Trinkets},   {"Clothes", &Character::Clothes},
        {"hairType", &Character::HairType}, {"hairstate", &Character::HairState}, {"SCAR", &Character::Scar},
    };
    for (const Case& c : cases) {
        Character hero;
        EXPECT_TRUE(hero.SetByName(c.layer, "Value X")) << c.layer;
        EXPECT_EQ(hero.*c.field, "Value X") << "stored unchanged: " << c.layer;
        Character blank;
        // With the expected field emptied again, the hero must equal an untouched one; a value
        // written to a second layer would show here.
        hero.*c.field = "";
        EXPECT_TRUE(hero.EqualsState(blank)) << "only that layer was set: " << c.layer;
    }
    Character hero;
    // An unknown layer is reported by the return value and changes nothing.
    EXPECT_FALSE(hero.SetByName("shoes", "boots"));
    EXPECT_TRUE(hero.EqualsState(Character{}));
}

TEST(CharacterLayers, CopiesAndEquality) {
    Character a;
    a.name = "Alex";
    a.path = "alex";
    a.aliases = {"Sasha"};
    a.overideShowName = "A.";
    a.overideShowOnLeft = true;
    a.Clothes = "suit";
    a.HairType = "short";

    // CopyOf carries over the name and aliases but resets the two display overrides, which differ
    // from the defaults in the source so that a copied one would be noticed.
    Character copy = Character::CopyOf(a);
    EXPECT_EQ(copy.name, "Alex");
    EXPECT_EQ(copy.aliases, a.aliases);
    EXPECT_EQ(copy.overideShowName, "");
    EXPECT_FALSE(copy.overideShowOnLeft);
    EXPECT_TRUE(copy.EqualsState(a));

    Character b;
    b.name = "Other";
    b.CopyFrom(a);
    EXPECT_EQ(b.name, "Other") << "CopyFrom takes the layers only";
    // The names differ at this point, so equality looks at the layers and not at who the character
    // is. A single differing layer is enough to break it.
    EXPECT_TRUE(b.EqualsState(a));
    b.Scar = "x";
    EXPECT_FALSE(b.EqualsState(a));
}

TEST(CharacterNames, AliasesAndNameIgnoreCase) {
    Character a;
    a.name = "Александр";
    a.aliases = {"Sasha"};
    EXPECT_TRUE(a.IsCalled("SASHA"));
    // Case is ignored for Cyrillic letters too, which plain ASCII folding would miss. The match
    // covers the whole name, so a prefix fails.
    EXPECT_TRUE(a.IsCalled("АЛЕКСАНДР"));
    EXPECT_FALSE(a.IsCalled("Sash"));
}

TEST(Clothing, AddDataToLayer) {
    clothingCharData d;
    EXPECT_TRUE(d.AddDataToLayer("Clothes", {"Dress", "dress"}));
    EXPECT_TRUE(d.AddDataToLayer("clothes", {"Dress", "dress"}));
    EXPECT_EQ(d.Clothes.itemList.size(), 2u) << "no duplicate check";
    EXPECT_TRUE(d.AddDataToLayer("HAIRSTATE", {"Red", "red"}));
    EXPECT_EQ(d.HairState.itemList.at(0).showName, "Red");
    // The same layer names are accepted here as for a character, again in any case; others are
    // refused.
    EXPECT_FALSE(d.AddDataToLayer("shoes", {"Boots", "boots"}));
}

}  // namespace
}  // namespace lumen
