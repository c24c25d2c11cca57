// Starts `lumen-story lsp` for the story scripts of the workspace and hands it to VS Code's
// language client: diagnostics, going to sections, references, the outline, completion,
// hover and rename all come from the server.
'use strict';

const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

function activate(context) {
    const settings = vscode.workspace.getConfiguration('lumenStory');
    const command = settings.get('path') || 'lumen-story';
    const server = {
        command,
        args: ['lsp', '--debounce-ms', String(settings.get('debounceMs', 150))],
        transport: TransportKind.stdio,
    };
    const heroes = settings.get('heroes');
    if (heroes) server.args.push('--heroes', heroes);
    client = new LanguageClient('lumenStory', 'Lumen story scripts', { run: server, debug: server }, {
        documentSelector: [{ scheme: 'file', language: 'lumen-ink' }],
    });
    context.subscriptions.push(
        vscode.workspace.onDidChangeConfiguration((event) => {
            if (event.affectsConfiguration('lumenStory')) {
                vscode.window.showInformationMessage('Lumen story scripts: reload the window to use the new settings.');
            }
        }),
    );
    return client.start();
}

function deactivate() {
    return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
