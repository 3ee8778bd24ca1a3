## Workspace
