#pragma once
// The database tools' commands: the explorer's Extract Metadata (also reached from the main window's
// Tools menu) and the main window's Database Comparer.
class QWidget;
class TDBExplorer;

// Connects the explorer's Extract Metadata command to the extractor.
void ConnectToolCommands(TDBExplorer* explorer);
// The extractor for the explorer's selected database, with its selected object checked.
void ShowMetadataExtractor(TDBExplorer* explorer);
void ShowDBComparer(QWidget* parent);
