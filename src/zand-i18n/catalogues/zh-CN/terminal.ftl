## 面板

terminal-show-panel = 显示终端面板
terminal-hide-panel = 隐藏终端面板
terminal-dock-bottom = 停靠在底部
terminal-dock-right = 停靠在右侧
terminal-tab-default-name = 终端
terminal-module-disabled = 终端模块未启用
terminal-close-hint = Ctrl+Shift+W 关闭
terminal-restart = ↩ 重新启动
terminal-process-exited = 进程已退出（代码 { $code }）
terminal-notification = { $title }：{ $body }
terminal-selection-copied = 已复制选中内容
terminal-clipboard-set = 终端中的程序设置了剪贴板
terminal-link-open-failed = 无法打开链接：{ $error }
terminal-paste-confirm = 要将 { $count } 行粘贴到终端吗？
terminal-paste-confirm-detail = 文本将原样逐行发送给正在运行的程序。

## 终端辅助程序

terminal-helper-missing = 未找到终端辅助程序 zand-pty，请重新安装 zand
terminal-helper-start-failed = 无法启动终端辅助程序：{ $error }
terminal-helper-exited = 终端辅助程序已退出
terminal-helper-version-mismatch = 终端辅助程序的版本与 zand 不一致，请重新安装 zand

## 命令和输出

terminal-command-fallback = 命令
terminal-quoted-command = 「{ $command }」
terminal-command-finished = { $name } 已完成（{ $duration }）
terminal-command-failed = { $name } 失败，退出代码 { $code }（{ $duration }）
terminal-command-copied = 已复制命令
terminal-folded-lines-unit = { $count ->
       *[other] 行
    }
terminal-no-failed-commands = 没有失败的命令
terminal-no-error-location = 上一条失败命令的输出中没有找到文件位置
terminal-error-position = 错误 { $index }/{ $total }：↩ 打开

## 查找

terminal-find-placeholder = 在终端中查找
terminal-find-searching = 正在搜索…
terminal-find-no-results = 无结果

## 关闭确认

terminal-close-confirm = 要结束「{ $name }」吗？
terminal-close-confirm-detail = 此终端中正在运行的程序将被结束。
terminal-quit-confirm-one = 要结束「{ $name }」并退出吗？
terminal-quit-confirm-many = 要结束 { $count } 个正在运行的程序并退出吗？
terminal-quit-confirm-detail = 终端中正在运行的程序将被结束。
terminal-close-window-confirm-one = 要结束「{ $name }」并关闭窗口吗？
terminal-close-window-confirm-many = 要结束 { $count } 个正在运行的程序并关闭窗口吗？
terminal-close-window-confirm-detail = 此窗口的终端中正在运行的程序将被结束。
terminal-switch-folder-confirm-one = 要结束「{ $name }」并切换目录吗？
terminal-switch-folder-confirm-many = 要结束 { $count } 个正在运行的程序并切换目录吗？
terminal-switch-folder-confirm-detail = 打开其他目录会关闭此目录的终端，并结束其中正在运行的程序。
terminal-switch-folder-confirm-button = 切换目录
terminal-close-folder-confirm-one = 要结束「{ $name }」并关闭目录吗？
terminal-close-folder-confirm-many = 要结束 { $count } 个正在运行的程序并关闭目录吗？
terminal-close-folder-confirm-detail = 关闭目录会关闭其终端，并结束其中正在运行的程序。
