#pragma once
// The explorer's service commands: Backup, Restore, Statistics, Database Properties, Shutdown, Online,
// Server Properties, Server Log and User Manager. ConnectServiceCommands takes these actions of the
// explorer over (from its "not built yet" answer) and connects them to their windows.
class TDBExplorer;

void ConnectServiceCommands(TDBExplorer* explorer);
