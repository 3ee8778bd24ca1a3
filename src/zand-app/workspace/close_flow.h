#pragma once
// What the close flow shares with the folder's lifecycle: the terminal
// panel's part of a close.

