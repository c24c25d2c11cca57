// Shared set-up of the game state tests: a frame list of chosen ids, a character list, and an
// in-memory stand-in for the player-data owner (which lives in a higher layer).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state/game_state_model.h"
#include "state/player_data_access.h"
#include "state/save_manager.h"
#include "story/frame_former_service.h"

namespace lumen::testing_support {

class MemoryPlayerData : public PlayerDataAccess {
public:
    GameClientData& ClientData() override { return data; }
    void UpdateGameClient() override {
        ++writes;
        if (onWrite) onWrite();
    }
    GameClientData data;
    int writes = 0;
    std::function<void()> onWrite;

private:
    Installation installed_{*this};
};

class StoryStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedFrames_ = FrameFormerService::frames;
        SetFrames({0});
    }
    void TearDown() override {
        FrameFormerService::frames = savedFrames_;
        FrameFormerService::RebuildIndex();
    }

    /// Replaces the frame list by empty frames with these ids, in this order.
    void SetFrames(std::vector<int32_t> ids) {
        FrameFormerService::frames.clear();
        for (int32_t id : ids) {
            auto f = std::make_shared<StoryFrame>();
            f->id = id;
            FrameFormerService::frames.push_back(f);
        }
        FrameFormerService::RebuildIndex();
    }
    std::shared_ptr<StoryFrame> Frame(int32_t id) {
        for (auto& f : FrameFormerService::frames) {
            if (f->id == id) return f;
        }
        return nullptr;
    }
    static Character Hero(std::string name, std::string path, std::vector<std::string> aliases = {}) {
        Character c;
        c.name = std::move(name);
        c.path = std::move(path);
        c.aliases = std::move(aliases);
        return c;
    }

private:
    FrameList savedFrames_;
};

}  // namespace lumen::testing_support
