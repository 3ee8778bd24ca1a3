## 格式化工具行

format-tool-auto = 自动
format-tool-auto-installed = 自动 · 已安装的工具
format-tool-auto-reason = 自动 · { $reason }
format-tool-auto-with-reason = { $name }（{ $reason }）
format-tool-custom = 自定义命令
format-tool-custom-command = 自定义命令…
format-tool-from-project = 来自项目的 .zand 文件
format-tool-unset = 未设置
format-tool-fix-unset = 选择修复工具之前不会运行任何修复
format-tool-no-auto = 请选择工具，此语言不会自动选择
format-tool-no-preset = 此语言没有内置工具，请输入自定义命令
format-tool-searching = 正在查找已安装的工具…
format-tool-not-installed = 未安装
format-tool-not-installed-names = 未安装，也可以使用：{ $names }
format-tool-reads-disk = 从磁盘读取文件，因此只对已保存的文件运行
format-tool-list-separator = 或
format-tool-remove = 移除

## 运行前确认

format-approval-allow-question = 要允许{ $what }吗？
format-approval-run-question = 要允许运行{ $what }吗？
format-approval-on-save-what = { $task ->
        [fix] 此项目在保存时修复文件
       *[other] 此项目在保存时格式化文件
    }
format-approval-on-save-detail = 项目的 .zand 文件打开了保存时{ $task ->
        [fix] 修复
       *[other] 格式化
    }，每次保存都会运行一个程序。
format-approval-project-tool = 此项目中的「{ $tool }」
format-approval-project-tool-detail = 程序 { $path } 来自项目目录。请只在信任该项目时运行它。
format-approval-project-config-detail = { $path } 中的设置会加载项目目录中的代码。请只在信任该项目时运行它。
format-approval-project-command = 此项目的{ $task ->
        [fix] 修复
       *[other] 格式化
    }命令
format-approval-project-command-detail = 项目的 .zand 文件将运行：{ $command }
format-approval-allow = 允许
format-approval-run = 运行
format-approval-use-system = 使用已安装的版本
format-approval-deny = 不允许
format-approval-needed = 请先允许{ $what }
format-approval-declined = 未允许：{ $what }

## 结果

format-applied = 已用 { $tool } { $task ->
        [fix] 修复
       *[other] 格式化
    }，更改了 { $count } 行
format-applied-selection = 已用 { $tool } { $task ->
        [fix] 修复
       *[other] 格式化
    }选中内容，更改了 { $count } 行
format-applied-named = 已用 { $tool } { $task ->
        [fix] 修复
       *[other] 格式化
    }「{ $name }」，更改了 { $count } 行
format-clean = 格式已正确，没有更改
format-clean-selection = 选中内容格式已正确，没有更改
format-clean-named = 「{ $name }」格式已正确，没有更改
format-fix-clean = 没有需要修复的问题
format-fix-clean-named = 「{ $name }」中没有需要修复的问题
format-modified-during = { $task ->
        [fix] 修复
       *[other] 格式化
    }期间文件发生了更改，结果未应用
format-modified-during-named = { $task ->
        [fix] 修复
       *[other] 格式化
    }期间「{ $name }」发生了更改，结果未应用
format-cancelled = 已取消
format-save-note = 已用 { $tool } { $task ->
        [fix] 修复
       *[other] 格式化
    }（更改了 { $count } 行）
format-save-step-failed = { $task ->
        [fix] 修复
       *[other] 格式化
    }失败：{ $error }
format-saved-with-notes = 已保存 { $name }：{ $notes }
format-note-separator = ；
format-transcript-note = （工作目录：该文件所在的目录；{ $status }）
format-exit-code = 退出代码 { $code }
format-killed-by-signal = 被信号终止

## 错误

format-failed = 无法{ $task ->
        [fix] 修复
       *[other] 格式化
    }：{ $error }
format-failed-named = 无法{ $task ->
        [fix] 修复
       *[other] 格式化
    }「{ $name }」：{ $error }
format-unknown-language = 无法识别文件的语言
format-unsaved-no-language = 请先保存文件或选择其语言
format-unsaved-reads-disk = { $language } 的{ $task ->
        [fix] 修复
       *[other] 格式化
    }命令从磁盘读取文件，请先保存文件
format-no-auto-tool = { $language } 不会自动选择{ $task ->
        [fix] 修复工具
       *[other] 格式化工具
    }，请在设置中选择
format-no-fixer-configured = 项目没有为 { $language } 配置 { $names }，请在设置中选择修复工具
format-no-formatter-installed = 没有安装 { $language } 的格式化工具，请安装 { $names }
format-preset-tool-not-found = 项目使用 { $preset }（{ $reason }），但找不到「{ $tool }」
format-tool-not-found = 找不到「{ $tool }」
format-no-permission = 「{ $tool }」不可执行
format-spawn-failed = 无法启动「{ $tool }」：{ $error }
format-timeout = 「{ $tool }」未在 { $count } 秒内完成，新安装的工具首次运行可能需要更长时间
format-output-too-large = 「{ $tool }」的输出超过 { $size } MB
format-no-output = 「{ $tool }」没有返回任何输出
format-output-not-utf8 = 「{ $tool }」的输出不是 UTF-8
format-tool-error = 「{ $tool }」失败（退出代码 { $code }）
format-tool-exited = 「{ $tool }」意外退出
format-no-range = 「{ $tool }」无法格式化选中内容
format-file-too-large = 文件过大
format-command-empty = 命令为空
format-command-unclosed-double-quote = 命令中的双引号未闭合
format-command-unclosed-single-quote = 命令中的单引号未闭合
format-error-position = （第 { $line } 行，第 { $column } 列）
format-eslint-unreadable = 无法读取「{ $tool }」的结果
format-eslint-fatal = { $message }（第 { $line } 行，第 { $column } 列）
format-eslint-parse-error = 解析错误

## 安装指南

format-install-link = 如何安装…
format-install-title = 如何安装
format-install-not-found-one = 未安装「{ $tool }」。
format-install-not-found-many = 以下工具均未安装：{ $tools }。
format-install-quoted = 「{ $name }」
format-install-list-separator = 、
format-install-intro = 请按下面的方法安装其中一个，然后重新格式化。
format-install-project-declared = 项目已经声明了它，请安装项目的依赖包：
format-install-add-to-project = 将它添加到项目中：
format-install-run-here = 运行以下命令之一：
format-install-other = 其他安装方式：
format-install-run-any = 用以下命令之一安装：
format-install-docs = 文档：{ $url }
format-install-note-rustfmt = rustfmt 随 Rust 工具链提供，如果缺少，请用 rustup 安装。
format-install-note-gofmt = gofmt 随 Go 提供。
format-install-note-clang-format = macOS 上的 Xcode 和命令行开发者工具包含 clang-format。
format-install-note-swift-format = Xcode 16 及更高版本和命令行开发者工具包含 swift-format。
format-install-note-eslint = ESLint 通常安装在项目中，此命令会安装 ESLint 并创建配置文件。
format-install-note-xmllint = macOS 上预装了 xmllint。
