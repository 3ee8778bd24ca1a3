## Git
