## 文件树和侧边栏

workspace-sidebar-files = 文件
workspace-sidebar-search = 搜索
workspace-sidebar-commit = 提交
workspace-sidebar-no-folder = 没有打开的目录
workspace-tree-open-folder-hint = 打开目录以查看其中的文件
workspace-tree-open-folder-hint-key = 打开目录（{ $key }）以查看其中的文件
workspace-tree-empty = 此目录为空
workspace-tree-empty-hint = 可用上方的按钮新建文件或目录
workspace-tree-tool-new-file = 新建文件
workspace-tree-tool-new-folder = 新建目录
workspace-tree-tool-refresh = 刷新
workspace-tree-tool-collapse-all = 折叠所有目录
workspace-tree-tool-locate = 定位当前文件
workspace-tree-create-placeholder = 名称
workspace-tree-rename-placeholder = 新名称
workspace-tree-invalid-name = 名称无效
workspace-tree-name-taken = 已存在同名的项
workspace-tree-name-taken-in = 「{ $folder }」中已存在同名的项
workspace-tree-cannot-rename = 无法重命名此项
workspace-tree-cannot-move = 无法移动此项
workspace-tree-cannot-copy = 无法复制此项
workspace-tree-move-into-itself = 无法将项移到其自身中
workspace-tree-copy-into-itself = 无法将项复制到其自身中
workspace-tree-target-outside = 目标不在当前目录中
workspace-tree-move-failed = 无法移动「{ $name }」：{ $error }
workspace-tree-copy-failed = 无法复制「{ $name }」：{ $error }
workspace-tree-move-confirm-one = 要将「{ $name }」移到「{ $folder }」吗？
workspace-tree-move-confirm-many = 要将 { $count } 项移到「{ $folder }」吗？
workspace-tree-move = 移动
workspace-tree-dont-ask = 不再询问
workspace-tree-drag-items = { $count } 项
workspace-tree-drag-copy = 复制 { $name }

## 路径导航

workspace-breadcrumb-empty = 空目录
workspace-breadcrumb-read-failed = 无法读取：{ $error }
workspace-breadcrumb-more = 还有 { $count } 项未显示

## 打开目录

workspace-open-folder-where = 要在哪里打开「{ $name }」？
workspace-open-folder-where-detail = 在此窗口中打开会关闭「{ $current }」及其标签页和终端。
workspace-open-folder-this-window = 此窗口
workspace-open-folder-new-window = 新窗口
workspace-open-folder-failed = 无法打开目录「{ $name }」：{ $error }
workspace-open-folder-first = 请先打开一个目录
workspace-recent-missing = 找不到「{ $path }」，已将其从最近列表中移除
workspace-picker-unavailable = 没有可用的文件选择器。请安装 xdg-desktop-portal，或将文件和目录拖入窗口来打开
workspace-picker-failed = 无法打开文件选择器：{ $error }
workspace-path-prompt-placeholder = 路径，~/ 表示主目录
workspace-path-prompt-hint = 相对于 { $folder }
workspace-save-as-replace = 「{ $name }」已存在。要替换它吗？
workspace-save-as-replace-detail = 保存会替换该文件现有的内容。
workspace-save-as-replace-button = 替换

## 开始页

workspace-start-section-start = 开始
workspace-start-section-recent = 最近
workspace-start-new-file = 新建文件
workspace-start-open-file = 打开文件
workspace-start-open-folder = 打开目录
workspace-start-settings = 设置
workspace-start-version = 版本 { $version }

## 全局搜索和替换

workspace-search-placeholder = 搜索
workspace-search-replace-placeholder = 替换
workspace-search-filter-files = 筛选文件
workspace-search-hide-filters = 隐藏筛选条件
workspace-search-include = 包含
workspace-search-exclude = 排除
workspace-search-include-example = 例如 src/**/*.rs
workspace-search-exclude-example = 例如 *.min.js, dist/
workspace-search-include-error = 包含模式无效：{ $error }
workspace-search-exclude-error = 排除模式无效：{ $error }
workspace-search-regex-error = 正则表达式无效：{ $error }
workspace-search-searching = 正在搜索…
workspace-search-summary = { $files } 个文件中有 { $total }{ $more } 个结果
workspace-search-summary-searching = 目前 { $files } 个文件中有 { $total }{ $more } 个结果…
workspace-search-no-results = 无结果
workspace-search-no-results-hint = 请检查拼写或更改筛选条件
workspace-search-not-utf8 = 非 UTF-8
workspace-search-line-copied = 已复制该行
workspace-search-row-replace = 替换
workspace-search-row-replace-all = 全部替换
workspace-search-row-dismiss = 从结果中移除
workspace-search-tool-refresh = 重新搜索
workspace-search-tool-clear = 清除搜索结果
workspace-search-tool-collapse-all = 全部折叠
workspace-search-tool-expand-all = 全部展开
workspace-replace-all-busy = 上一次「全部替换」尚未完成，请稍后再试
workspace-replace-all-searching = 搜索尚未完成，请稍后再试「全部替换」
workspace-replace-all-too-many = 结果超过 { $max } 个，请缩小搜索范围后再全部替换
workspace-replace-all-nothing = 没有可替换的结果
workspace-replace-all-confirm = 要将 { $files } 个文件中的 { $total } 处匹配替换为「{ $replacement }」吗？
workspace-replace-all-confirm-delete = 要删除 { $files } 个文件中的 { $total } 处匹配吗？
workspace-replace-all-warning = 未打开的文件将被直接修改，此操作无法撤销。
workspace-replace-all-button = 替换
workspace-replace-all-changed = 搜索结果已更改，请重新运行「全部替换」
workspace-replace-all-done = 已在 { $files } 个文件中替换 { $count } 处
workspace-replace-all-unsaved = ，其中 { $opened } 个已打开但尚未保存
workspace-replace-all-stale = ；{ $stale } 个在搜索后被修改，未替换
workspace-replace-all-failed = ；{ $count } 个文件未替换（{ $error }）
workspace-replace-failed-file = { $name }：{ $error }
workspace-replace-stale = 搜索后文件已更改，此处不再匹配，请重新搜索
workspace-replace-failed = 无法替换：{ $error }

## 查找栏和输入栏

workspace-find-placeholder = 查找
workspace-find-replace-placeholder = 替换
workspace-find-match-case = 区分大小写
workspace-find-whole-word = 全字匹配
workspace-find-use-regex = 使用正则表达式
workspace-find-filter-lines = 只显示匹配的行
workspace-find-previous = 上一个匹配项
workspace-find-next = 下一个匹配项
workspace-find-toggle-replace = 切换替换
workspace-find-replace = 替换
workspace-find-replace-all = 全部替换
workspace-find-close = 关闭
workspace-find-no-results = 无结果
workspace-find-searching = 正在搜索…
workspace-find-regex-invalid = 正则表达式无效
workspace-find-count = { $count }{ $more } 个匹配项
workspace-goto-title = 转到行
workspace-goto-placeholder = 行：列
workspace-goto-total = 共 { $count } 行
workspace-stash-title = 储藏更改
workspace-stash-placeholder = 消息（可选）
workspace-stash-hint = 包括未跟踪的文件 · ↩ 储藏
workspace-tag-title = 新建标签
workspace-tag-placeholder = 标签名称
workspace-tag-hint = 基于 { $commit } · ↩ 创建

## 快速打开

workspace-picker-placeholder = 按名称搜索文件…
workspace-picker-recently-opened = 最近打开
workspace-picker-recently-used = 最近使用
workspace-picker-files = { $count } 个文件
workspace-picker-files-matched = { $matched } / { $total } 个文件
workspace-picker-commands = { $count } 个命令
workspace-picker-symbols = { $count } 个符号
workspace-picker-symbols-too-large = 文件过大，无法列出符号
workspace-picker-no-symbols = 此文件中没有找到符号
workspace-picker-no-matching-files = 没有匹配的文件
workspace-picker-no-matching-commands = 没有匹配的命令
workspace-picker-no-matching-symbols = 没有匹配的符号
workspace-picker-folder-empty = 此目录中没有文件
workspace-picker-indexing = 正在索引文件…
workspace-picker-no-folder = 请先打开一个目录，或输入 > 搜索命令
workspace-picker-goto-line = 转到第 { $line } 行
workspace-picker-goto-line-column = 转到第 { $line } 行第 { $column } 列

## 工具提示

workspace-tip-close-tab = 关闭
workspace-tip-close-esc = 关闭 (Esc)
workspace-tip-all-tabs = 显示所有标签页
workspace-tip-more-actions = 更多操作
workspace-tip-git-log = Git 日志
workspace-tip-show-as-list = 以列表显示
workspace-tip-show-as-tree = 以树形显示
workspace-tip-open-file = 打开文件
workspace-tip-open-diff = 在差异视图中打开
workspace-tip-next-change = 下一处更改
workspace-tip-previous-change = 上一处更改
workspace-tip-next-conflict = 下一个冲突
workspace-tip-previous-conflict = 上一个冲突
workspace-tip-revert-change = 还原更改
workspace-tip-revert-to-left = 还原更改（恢复左侧内容）
workspace-tip-include-change = 将此更改包含在提交中
workspace-tip-collapse-unchanged = 折叠未更改的区域
workspace-tip-expand-unchanged = 展开所有未更改的区域
workspace-tip-commit = 提交
workspace-tip-commit-changes = 提交 · 更改：{ $count }
workspace-tip-commit-menu = 更多提交选项
workspace-tip-commit-staged-only = 只提交已暂存的部分，其余部分留在工作树中
workspace-tip-commit-to = 提交到 { $branch }
workspace-tip-amend = 修改上一次提交
workspace-tip-continue-rebase = 继续变基
workspace-tip-finish-operation = 完成{ $operation }
workspace-tip-sync = 与 { $upstream } 同步
workspace-tip-worktree-of = 「{ $name }」的工作树 · { $path }
workspace-tip-log-go-to = 转到 { $commit } { $subject }
workspace-tip-log-target-not-loaded = 目标提交尚未加载

## 状态栏

workspace-status-selections = { $count } 个选择
workspace-status-selections-chars = { $count } 个选择（已选择 { $chars } 个字符）
workspace-status-position-selected = { $position }（已选择 { $count } 个字符）
workspace-status-spaces = 空格：{ $size }
workspace-status-readonly = 只读
workspace-status-large-file = 大文件
workspace-status-not-shown = 未显示：{ $features }
workspace-status-formatting = 正在格式化…
workspace-status-fixing = 正在修复…
workspace-status-branch-operation = 正在进行{ $operation }
workspace-status-branch-running = { $task }…
workspace-status-update = 有可用更新：{ $version }
workspace-status-update-downloading = 正在下载更新…
workspace-status-update-ready = 重新启动以更新
workspace-indent-detected = 已根据内容检测缩进：{ $indent }
workspace-key-path-copied = 已复制 { $path }
workspace-key-path-none = 光标不在 JSON、YAML 或 TOML 的键上

## 比较文件

workspace-compare-identical = 「{ $left }」与「{ $right }」完全相同
workspace-compare-binary = 「{ $name }」是二进制文件，无法比较
workspace-compare-too-large = 「{ $name }」过大，无法比较
workspace-compare-read-failed = 无法读取「{ $name }」：{ $error }

## 打开文件

workspace-no-open-file = 没有打开的文件
workspace-reopen-tab-none = 没有可重新打开的已关闭标签页
workspace-open-app-failed = 无法打开「{ $app }」：{ $error }
workspace-open-default-app-failed = 无法用默认应用打开：{ $error }
workspace-reveal-failed = { $action }失败：{ $error }
workspace-terminal-app-fallback = 终端
workspace-stdin-title = 标准输入
workspace-stdin-read-failed = 读取标准输入时出错：{ $error }
workspace-stdin-truncated = 只读取了标准输入的前 { $size } MB
workspace-reopen-confirm = 要放弃更改并以其他编码重新打开吗？
workspace-reopen-confirm-detail = 所有未保存的更改都将丢失。
workspace-reopen-discard = 放弃更改并重新打开
workspace-reopen-dirty = 有未保存的更改，请先保存或撤销后再重新打开
workspace-reopen-failed = 无法重新打开：{ $error }
workspace-reopen-lossy = 部分内容无法按 { $encoding } 解码，已以只读方式打开

## 保存和关闭

workspace-saved = 已保存 { $name }
workspace-save-failed = 无法保存「{ $name }」：{ $error }
workspace-save-conflict = 无法保存「{ $name }」：该文件已被其他应用修改，请先选择保留哪个版本
workspace-save-changed-on-disk = 无法保存「{ $name }」：该文件已在磁盘上更改——再按一次 Ctrl+S 即可覆盖
workspace-save-as-dirty-elsewhere = 无法另存为「{ $name }」：该文件在另一个标签页中有未保存的更改
workspace-close-save-one = 要保存对「{ $name }」所做的更改吗？
workspace-close-save-many = 要保存对 { $count } 个文件所做的更改吗？
workspace-close-more-files = …以及另外 { $count } 个文件
workspace-close-save-detail = 如果不保存，你的更改将会丢失。
workspace-close-save = 保存
workspace-close-save-all = 全部保存
workspace-close-dont-save = 不保存

## 通知

workspace-conflict-modified = 「{ $name }」已被其他应用修改
workspace-deleted-on-disk = 「{ $name }」已从磁盘删除且未自动保存，保存即可重新创建
workspace-deleted-on-disk-key = 「{ $name }」已从磁盘删除且未自动保存，按 { $key } 即可重新创建
workspace-disk-conflicts = 这些文件在磁盘上已被修改，且有未保存的更改：{ $names }
workspace-reloaded = 已重新载入 { $names }
workspace-quoted-name = 「{ $name }」
workspace-list-separator = 、
workspace-backup-failed = 无法备份未保存的更改：{ $error }
workspace-backup-locked = 此目录已在另一个窗口中打开，这里未保存的更改不会备份
workspace-font-missing = 无法使用配置的字体 { $fonts }，已改用默认字体（按 Ctrl+, 打开设置）
workspace-font-missing-item = { $key }「{ $name }」
workspace-font-unusable = 无法使用此字体，请选择其他字体
workspace-format-output-title = 格式化工具输出
workspace-notice-show-output = 显示输出
workspace-notice-open-settings = 打开设置
workspace-notice-install = 如何安装
