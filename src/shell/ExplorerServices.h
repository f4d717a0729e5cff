#pragma once
// The explorer's service commands: Backup, Restore, Statistics, Database Properties, Shutdown, Online,
// Server Properties, Server Log and User Manager. ConnectServiceCommands connects these actions of the
// explorer to their windows.
class TDBExplorer;

void ConnectServiceCommands(TDBExplorer* explorer);
