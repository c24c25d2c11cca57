// lumen-story lsp: the language server on standard input and output, for editors.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace lumen {

class LspCommand {
public:
    /// Adds the "lsp" sub-command to the tool.
    explicit LspCommand(CLI::App& app);

    bool Chosen() const;
    /// Serves until the editor says exit or closes the stream: 0 after a shutdown, 1 otherwise.
    int Run();

private:
    CLI::App* command_ = nullptr;
    double debounceMs_ = 150.0;
    std::string heroes_;
};

}  // namespace lumen
