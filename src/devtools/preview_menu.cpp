/*
 * Builds a preview's menu on the scene's root: a backdrop, the story's title and a column of
 * buttons made from the folder's episodes. A press goes to Play, which has the session put the
 * save at the start of that episode and only then loads the story scene, so the scene is built
 * from the new position.
 */
#include "devtools/preview_menu.h"

#include "devtools/preview_session.h"
#include "platform/ui/button.h"
#include "platform/ui/engine.h"
#include "platform/ui/image_element.h"
#include "platform/ui/scene.h"
#include "platform/ui/text_element.h"
#include "startup/localization_service.h"

namespace lumen {

PreviewMenu::PreviewMenu(Scene& scene, PreviewSession& session) : session_(session) {
    Canvas& root = scene.Root();
    auto& background = root.Add<ImageElement>();
    background.SetName("previewMenuBackground");
    background.Stretch();
    background.SetColor(Color::FromRgba8(22, 17, 36, 255));
    background.SetInputTarget(false);

    const StoryData& story = session_.folder().story;
    auto& title = root.Add<TextElement>(LocalizationService::GetText(story.storyShowName), 72.0f);
    title.SetName("storyShowName");
    title.Place({0.5f, 1.0f}, {0.0f, -160.0f}, {960.0f, 160.0f});
    title.SetPivot({0.5f, 1.0f});
    title.SetWrap(true);
    title.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    title.SetColor(Color::FromRgba8(232, 186, 96, 255));

    // Offsets run down from the top edge. The title ends at -320; the buttons start at -380, -570,
    // -760 and so on, each 150 high with a gap of 40.
    float y = -380.0f;
    for (const StoryEpisodeData& episode : story.StoryEpisodes) {
        auto& button = root.Add<Button>();
        button.SetName("episode_" + episode.episodeTAG);
        button.Place({0.5f, 1.0f}, {0.0f, y}, {820.0f, 150.0f});
        button.SetPivot({0.5f, 1.0f});
        button.SetColor(Color::FromRgba8(196, 150, 74, 255));
        std::string label = episode.episodeTAG;
        // A name equal to the tag would only repeat it, so the tag then stands alone.
        if (episode.episodeName != episode.episodeTAG)
            label += "  " + LocalizationService::GetText(episode.episodeName);
        auto& text = button.Add<TextElement>(label, 46.0f);
        text.Stretch(12.0f);
        text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
        text.SetColor(Color::FromRgba8(30, 20, 10, 255));
        // The listener runs long after this loop, so it keeps its own copy of the tag.
        const std::string tag = episode.episodeTAG;
        button.AddListener([this, tag] { Play(tag); });
        episodeButtons.push_back(&button);
        y -= 190.0f;
    }
}

void PreviewMenu::Play(const std::string& episode) {
    session_.StartEpisode(episode);
    GetEngine().Scenes().LoadScene(session_.sceneName());
}

}  // namespace lumen
