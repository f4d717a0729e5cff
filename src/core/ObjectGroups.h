#pragma once
class TObjectGroupsStorage;
