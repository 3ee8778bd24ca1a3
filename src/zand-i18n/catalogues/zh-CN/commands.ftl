## 命令分组

cmd-group-general = 常规
cmd-group-file = 文件
cmd-group-edit = 编辑
cmd-group-find = 查找
cmd-group-tree = 文件树
cmd-group-view = 视图

## 快捷键适用范围

cmd-when-editor = 编辑器
cmd-when-editor-or-find = 编辑器、查找栏
cmd-when-keys-page = 快捷键搜索
cmd-when-not-editor = 编辑器以外
cmd-when-panel = 搜索视图
cmd-when-replace-input = 替换输入框
cmd-when-terminal = 终端
cmd-when-tree = 文件树

## 常规

cmd-quick-open = 转到文件…
cmd-go-to-symbol = 转到文件中的符号…
cmd-go-to-line = 转到行…
cmd-go-to-definition = 转到定义
cmd-find-references = 查找引用
cmd-go-back = 后退
cmd-go-forward = 前进
cmd-show-commands = 显示所有命令
cmd-settings = 设置
cmd-keyboard-shortcuts = 键盘快捷键
cmd-record-keys = 录制按键
cmd-theme-auto = 主题：跟随系统
cmd-theme-dark = 主题：深色
cmd-theme-light = 主题：浅色

## 文件

cmd-new-file = 新建文件
cmd-new-window = 新建窗口
cmd-open-file = 打开…
cmd-open-folder = 打开目录…
cmd-save = 保存
cmd-save-as = 另存为…
cmd-close-tab = 关闭标签页
cmd-close-other-tabs = 关闭其他标签页
cmd-close-all-tabs = 关闭所有标签页
cmd-reopen-closed = 重新打开已关闭的标签页
cmd-close-folder = 关闭目录
cmd-close-window = 关闭窗口
cmd-quit = 退出
cmd-next-tab = 下一个标签页
cmd-previous-tab = 上一个标签页
cmd-copy-active-path = 复制当前文件的路径
cmd-reveal-active-file-in-folder = 在目录中显示当前文件
cmd-format = 格式化文档
cmd-format-selection = 格式化选中内容
cmd-fix = 修复问题

## 编辑

cmd-undo = 撤销
cmd-redo = 重做
cmd-cut = 剪切
cmd-copy = 复制
cmd-paste = 粘贴
cmd-select-all = 全选
cmd-cursor-undo = 撤销光标操作
cmd-cursor-redo = 重做光标操作
cmd-add-cursor-above = 在上方添加光标
cmd-add-cursor-below = 在下方添加光标
cmd-add-cursors-to-line-ends = 在行尾添加光标
cmd-add-next-occurrence = 将下一个匹配项添加到选择
cmd-skip-to-next-occurrence = 将最后一个选择移到下一个匹配项
cmd-select-all-occurrences = 选择所有匹配项
cmd-remove-secondary-cursors = 只保留主光标
cmd-column-select-up = 列选择：向上
cmd-column-select-down = 列选择：向下
cmd-column-select-left = 列选择：向左
cmd-column-select-right = 列选择：向右
cmd-expand-selection = 扩大选择
cmd-shrink-selection = 缩小选择
cmd-move-lines-up = 向上移动行
cmd-move-lines-down = 向下移动行
cmd-copy-lines-up = 向上复制行
cmd-copy-lines-down = 向下复制行
cmd-delete-line = 删除行
cmd-delete-all-left = 删除到行首
cmd-join-lines = 合并行
cmd-indent-lines = 增加行缩进
cmd-outdent-lines = 减少行缩进
cmd-toggle-comment = 切换行注释
cmd-sort-lines-ascending = 按升序排列行
cmd-sort-lines-descending = 按降序排列行
cmd-filter-lines = 只显示匹配的行
cmd-trim-trailing-whitespace = 删除行尾空白
cmd-transform-to-uppercase = 转换为大写
cmd-transform-to-lowercase = 转换为小写
cmd-transform-to-titlecase = 转换为词首字母大写
cmd-jump-to-bracket = 转到匹配的括号
cmd-indent-using-spaces = 使用空格缩进
cmd-indent-using-tabs = 使用制表符缩进
cmd-convert-indentation-to-spaces = 将缩进转换为空格
cmd-convert-indentation-to-tabs = 将缩进转换为制表符
cmd-detect-indentation = 根据内容检测缩进
cmd-change-end-of-line = 更改行尾序列
cmd-change-language-mode = 更改文件语言…
cmd-copy-reference = 复制代码引用
cmd-copy-absolute-reference = 复制代码引用（绝对路径）
cmd-copy-key-path = 复制键路径
cmd-toggle-bookmark = 切换书签
cmd-next-bookmark = 下一个书签
cmd-previous-bookmark = 上一个书签
cmd-list-bookmarks = 列出书签
cmd-clear-bookmarks = 清除所有书签
cmd-fold = 折叠
cmd-unfold = 展开
cmd-toggle-fold = 切换折叠
cmd-fold-recursively = 递归折叠
cmd-unfold-recursively = 递归展开
cmd-fold-all = 全部折叠
cmd-unfold-all = 全部展开
cmd-fold-level-1 = 折叠第 1 级
cmd-fold-level-2 = 折叠第 2 级
cmd-fold-level-3 = 折叠第 3 级
cmd-fold-level-4 = 折叠第 4 级
cmd-fold-level-5 = 折叠第 5 级
cmd-fold-level-6 = 折叠第 6 级
cmd-fold-level-7 = 折叠第 7 级

## 查找

cmd-find = 查找
cmd-replace = 替换
cmd-find-next = 查找下一个
cmd-find-previous = 查找上一个
cmd-replace-one = 替换此匹配项
cmd-replace-all = 全部替换
cmd-select-all-matches = 选择所有查找结果
cmd-toggle-case = 区分大小写
cmd-toggle-word = 全字匹配
cmd-toggle-regex = 使用正则表达式
cmd-find-in-files = 在文件中查找
cmd-replace-in-files = 在文件中替换
cmd-replace-all-in-files = 在文件中全部替换
cmd-find-in-folder = 在目录中查找…
cmd-next-result = 下一个搜索结果
cmd-previous-result = 上一个搜索结果

## 文件树

cmd-focus-sidebar = 聚焦侧边栏
cmd-open-selected = 打开
cmd-preview-selected = 打开（焦点留在文件树）
cmd-rename-file = 重命名…
cmd-delete-file = 删除
cmd-copy-path = 复制路径
cmd-copy-relative-path = 复制相对路径
cmd-open-in-terminal = 在外部终端中打开

## 视图

cmd-toggle-sidebar = 显示或隐藏侧边栏
cmd-show-files = 显示文件
cmd-toggle-terminal = 显示或隐藏终端
cmd-toggle-word-wrap = 切换自动换行
cmd-toggle-sticky-scroll = 切换粘性滚动
cmd-toggle-preview = 切换预览
cmd-zoom-in = 增大字号
cmd-zoom-out = 减小字号
cmd-reset-zoom = 重置字号
cmd-next-difference = 下一处更改
cmd-previous-difference = 上一处更改

## Git

cmd-git-show-changes = Git：显示更改
cmd-git-show-log = Git：显示日志
cmd-show-commit = Git：提交…
cmd-git-blame = Git：逐行追溯
cmd-git-file-history = Git：显示当前文件的历史
cmd-git-revert-change = Git：还原光标处的更改
cmd-git-new-worktree = Git：新建工作树…
cmd-git-switch-worktree = Git：切换工作树…

## 终端

cmd-new-terminal = 新建终端
cmd-close-terminal = 终端：关闭标签页
cmd-next-terminal = 终端：下一个标签页
cmd-previous-terminal = 终端：上一个标签页
cmd-rename-terminal = 终端：重命名
cmd-clear-terminal = 终端：清屏
cmd-find-in-terminal = 终端：查找
cmd-maximize-terminal = 终端：最大化面板
cmd-send-to-terminal = 终端：运行选中的代码
cmd-next-command = 终端：下一条命令
cmd-previous-command = 终端：上一条命令
cmd-next-error = 终端：下一个错误
cmd-previous-error = 终端：上一个错误
cmd-fold-output = 终端：折叠命令输出
cmd-unfold-output = 终端：展开命令输出

## 命令反馈

cmd-chord-pending = 已按下 { $key }，请按第二个键…
cmd-chord-unassigned = { $keys } 未分配给任何命令
cmd-no-selected-file = 未选择文件
cmd-no-file-for-tab = 当前标签页没有对应的文件
cmd-no-selection = 未选择任何内容
cmd-one-off-no-new-window = 无法从临时窗口打开新窗口

## 命令行

cmd-cli-usage =
    用法：zand [选项] [路径…]

      zand                     重新打开上次打开的目录
      zand .                   打开当前目录
      zand <文件>[:<行>[:<列>]]   打开文件并转到指定行
      zand -                   读取标准输入（例如：make 2>&1 | zand -）

    选项：
      -w, --wait               等到这些文件的标签页全部关闭后再退出
                               （例如：git config --global core.editor "zand -w"）
      -n, --new-instance       启动单独的进程，而不交给正在运行的进程
      -h, --help               显示此帮助
          --version            显示版本号
cmd-cli-unknown-option = 无法识别的选项：{ $flag }
cmd-cli-wait-needs-file = --wait 至少需要一个要等待的文件
cmd-cli-wait-needs-openable-file = 没有能打开的文件，无可等待
cmd-cli-wait-folder = 无法等待目录，已忽略 { $path }
cmd-cli-open-failed = 无法打开 { $path }：{ $error }
cmd-cli-event-loop-failed = 无法启动窗口系统：{ $error }
cmd-cli-relaunch-failed = 无法重新启动：{ $error }
cmd-exit-unkept-heading = 以下未保存的更改无法备份：
cmd-exit-unkept-document = 「{ $document }」：{ $error }
cmd-signal-unkept-asks = 窗口会询问如何处理它们；再收到一次终止信号时，程序会先把它们写入一个私有目录，然后退出。
cmd-exit-unkept-written = 未保存的更改已写入 { $folder }
cmd-exit-unkept-not-written = 无法把未保存的更改写入私有目录：{ $error }
