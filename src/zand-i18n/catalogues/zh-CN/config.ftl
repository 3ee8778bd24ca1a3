## 读取配置文件

config-read-failed = 无法读取配置文件（{ $error }），已使用默认设置
config-invalid-json = 配置文件不是有效的 JSON，已使用默认设置
config-root-not-object = 配置文件的顶层应为对象，已使用默认设置
config-unknown-key = 无法识别 { $key }，已忽略

## 项目设置

config-project-read-failed = 无法读取（{ $error }），已忽略
config-project-invalid-json = 不是有效的 JSON 对象，已忽略
config-project-unsupported-key = 项目设置仅支持 format，已忽略 { $key }

## 设置的值

config-theme-invalid = { $name } 的值只能是 auto、dark 或 light，已忽略
config-language-invalid = { $name } 的值只能是 auto、zh-CN 或 en-US，已忽略
config-not-integer = { $name } 应为整数（当前为 { $value }），已忽略
config-not-string = { $name } 应为字符串，已忽略
config-terminal-position-invalid = { $name } 应为 "bottom" 或 "right"，已忽略
config-title-bar-style-invalid = { $name } 应为 "custom" 或 "native"，已忽略
config-option-as-meta-invalid = { $name } 应为 "left"、"right"、"both" 或 "none"，已忽略
config-not-array = { $name } 应为数组，已忽略
config-item-not-non-empty-string = { $name } 中的项应为非空字符串，已忽略
config-item-not-string = { $name } 中的项应为字符串，已忽略
config-not-object = { $name } 应为对象，已忽略
config-duplicate-language = { $name } 中「{ $language }」与另一项指向同一种语言，已使用「{ $language }」
config-unknown-language = { $name } 中有无法识别的语言「{ $language }」，已忽略
config-empty = { $name } 为空，已忽略
config-not-bool = { $name } 应为 true 或 false，已忽略
config-not-number = { $name } 应为数字，已忽略
config-out-of-range = { $setting } 超出{ $label }范围（{ $range }），已忽略

## 范围名称

config-label-font-size = 字号
config-label-tab-width = 制表符长度
config-label-lines = 行数
config-label-contrast = 对比度
