## Formatters
