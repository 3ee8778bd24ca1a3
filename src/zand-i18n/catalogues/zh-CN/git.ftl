## Git 命令行

git-unavailable-not-installed = 未找到 Git
git-unusable = 无法使用 Git：{ $error }
git-run-failed = Git 运行失败
git-run-spawn-failed = 无法运行 Git（{ $error }）
git-not-a-repository = 当前目录不是 Git 仓库
git-file-outside-repository = 文件不在 Git 仓库中
git-no-file-in-tab = 当前标签页没有对应的文件
git-read-file-failed = 无法读取「{ $name }」：{ $error }
git-status-unreadable = 无法读取 git status 的输出
git-status-truncated = 仓库中更改的文件过多，只显示前 { $count } 个
git-push-no-remote = 此仓库没有配置远程仓库
git-list-separator = ，

## 进行中的操作

git-op-busy = 上一个 Git 操作尚未完成
git-op-done = { $what }已完成
git-op-done-summary = { $what }已完成：{ $summary }
git-op-failed = { $what }时出错：{ $error }
git-op-done-in = 已在「{ $name }」中完成{ $what }
git-op-failed-in = 在「{ $name }」中{ $what }时出错：{ $error }
git-op-fetch = 获取
git-op-pull = 拉取
git-op-push = 推送
git-op-sync = 同步
git-op-stash = 储藏更改
git-op-stash-apply = 应用储藏「{ $name }」
git-op-stash-pop = 弹出储藏「{ $name }」
git-op-stash-drop = 删除储藏「{ $name }」
git-op-checkout = 检出「{ $name }」
git-op-checkout-commit = 检出 { $commit }
git-op-checkout-new-worktree = 在新工作树中检出「{ $name }」
git-op-checkout-commit-new-worktree = 在新工作树中检出 { $commit }
git-op-new-branch = 创建分支「{ $name }」
git-op-new-tag = 创建标签「{ $name }」
git-op-new-worktree = 创建工作树「{ $name }」
git-op-delete-branch = 删除分支「{ $name }」
git-op-merge = 合并「{ $name }」
git-op-rebase-onto = 变基到「{ $name }」
git-op-cherry-pick = 拣选 { $commit }
git-op-revert = 还原 { $commit }
git-op-reset = 将「{ $branch }」重置到 { $commit }
git-op-reset-hard = 将「{ $branch }」硬重置到 { $commit }
git-op-mark-resolved = 将「{ $name }」标记为已解决
git-op-continue-rebase = 继续变基
git-op-continue-cherry-pick = 继续拣选
git-op-continue-revert = 继续还原
git-op-abort-merge = 中止合并
git-op-abort-rebase = 中止变基
git-op-abort-cherry-pick = 中止拣选
git-op-abort-revert = 中止还原
git-op-check-worktree = 检查工作树「{ $name }」
git-op-remove-worktree = 移除工作树「{ $name }」
git-op-prune-worktrees = 清理失效的工作树
git-operation-merge = 合并
git-operation-rebase = 变基
git-operation-cherry-pick = 拣选
git-operation-revert = 还原
git-operation-banner = 正在进行{ $operation }
git-operation-banner-conflicts = 正在进行{ $operation } · { $count } 个文件有冲突
git-operation-banner-resolved = 正在进行{ $operation } · 冲突已解决
git-operation-abort = 中止
git-abort-confirm = 要中止{ $operation }吗？
git-abort-confirm-detail = 工作树将恢复到操作开始前的状态，已解决的冲突将被丢弃。
git-abort-confirm-button = 中止{ $operation }

## 合并冲突

git-conflict-accept-current = 接受当前
git-conflict-accept-incoming = 接受传入
git-conflict-accept-both = 保留两者
git-merge-compare = 比较
git-merge-previous = 上一个
git-merge-next = 下一个
git-merge-mark-resolved = 标记为已解决
git-merge-side-current = 当前
git-merge-side-incoming = 传入
git-merge-side-base = 基础
git-merge-card-conflicts = { $count } 个冲突
git-merge-card-resolved = 所有冲突均已解决
git-merge-accept-all-current = 全部接受当前
git-merge-accept-all-incoming = 全部接受传入
git-merge-all-resolved = 所有冲突均已解决，保存时该文件将被标记为已解决
git-merge-unresolved-left = 仍有未解决的冲突
git-merge-no-next = 没有下一个冲突
git-merge-no-previous = 没有上一个冲突
git-merge-picked-current = 已接受当前，还剩 { $count } 个冲突
git-merge-picked-incoming = 已接受传入，还剩 { $count } 个冲突
git-merge-picked-both = 已保留两者，还剩 { $count } 个冲突
git-merge-picked-all-current = 已在 { $count } 个冲突中接受当前
git-merge-picked-all-incoming = 已在 { $count } 个冲突中接受传入
git-merge-picked-all-both = 已在 { $count } 个冲突中保留两者
git-merge-compare-title = { $name } · 冲突 { $index }

## 磁盘上的更改

git-disk-conflict-modified = 「{ $name }」已被其他应用修改
git-disk-conflict-modified-detail = 保存将用此窗口中的内容覆盖磁盘上的版本。建议先比较两者。
git-disk-conflict-compare = 比较
git-disk-conflict-overwrite = 覆盖
git-disk-conflict-keep-mine = 保留我的更改
git-disk-conflict-take-disk = 使用磁盘上的版本
git-disk-conflict-choose-first = 「{ $name }」已被其他应用修改。请先在右上角的冲突通知中选择保留哪个版本
git-disk-conflict-compare-title = { $name } · 磁盘 ↔ 未保存
git-disk-conflict-side-disk = 磁盘上
git-disk-conflict-side-unsaved = 未保存的更改
git-disk-conflict-identical = 磁盘上的「{ $name }」与你的更改相同
git-disk-conflict-kept-mine = 已保留你的更改，下次保存将覆盖磁盘上的版本
git-disk-conflict-took-disk = 已用磁盘上的版本替换「{ $name }」，撤销可恢复你的更改
git-disk-conflict-reloaded = 已从磁盘重新载入「{ $name }」，未保存的更改已丢失

## 分支

git-branch-checkout = 检出
git-branch-checkout-new-worktree = 在新工作树中检出
git-branch-new-from = 新建分支…
git-branch-merge-into-current = 合并到当前分支
git-branch-rebase-current-onto = 将当前分支变基到此分支
git-branch-compare-with-current = 与当前分支比较
git-branch-delete = 删除
git-form-create = 创建
git-form-open = 打开
git-form-base-current = 当前分支
git-form-base-current-branch = { $name }（当前分支）
git-form-base-current-commit = 当前提交
git-form-base-commit = 提交 { $commit }
git-form-base-existing-branch = 已有分支
git-form-name-exists = 已存在同名的分支
git-form-name-leading-dash = 分支名称不能以「-」开头
git-form-current-branch-held = 当前分支不能在另一个工作树中检出
git-form-stale-worktree = 已被一个失效的工作树检出，请先清理它

## 工作树

git-worktree-detached = 游离于 { $oid }
git-worktree-missing = 目录不存在
git-worktree-locked = { $head } · 已锁定
git-worktree-locked-unremovable = 已锁定，无法移除
git-worktree-open-here = 已在此窗口中打开
git-worktree-open-in-current = 在此窗口中打开「{ $name }」
git-worktree-remove-menu = 移除工作树
git-worktree-only-one = 此仓库只有一个工作树
git-worktree-switch-to-window = 切换到该窗口
git-worktree-open-elsewhere = 工作树「{ $name }」已在另一个窗口中打开
git-worktree-open-elsewhere-detail = 请先关闭那个窗口，再移除此工作树。
git-worktree-close-window-first = 请先关闭显示工作树「{ $name }」的窗口，再移除此工作树
git-worktree-close-dialog-first = 请先关闭当前对话框，再移除工作树
git-worktree-remove-confirm = 要移除工作树「{ $name }」吗？
git-worktree-remove-confirm-detail = 工作树目录将被移到{ common-trash }，你可以从那里恢复它。
git-worktree-remove-unreachable = 游离 HEAD 上有 { $count } 个提交不属于任何分支，移除后将无法恢复。如需保留，请先在此工作树中为它们创建分支。
git-worktree-remove-uncommitted = 此工作树有未提交的更改：{ $files }。
git-worktree-modified-files = { $count } 个已修改的文件
git-worktree-untracked-files = { $count } 个未跟踪的文件
git-worktree-files-separator = 和
git-worktree-remove-delete-branch = 同时删除分支「{ $branch }」
git-worktree-remove-button = 移除
git-worktree-trash-failed = 无法移除工作树「{ $name }」：{ $error }
git-worktree-remove-record-failed = 目录已移到{ common-trash }，但无法从 Git 中移除工作树记录（{ $error }）。请稍后使用「清理失效的工作树」
git-worktree-branch-deleted = 已删除分支「{ $branch }」
git-worktree-branch-delete-failed = 目录已移到{ common-trash }，但无法删除分支「{ $branch }」：{ $error }
git-worktree-copied-ignored = 已复制 { $count } 个被忽略的文件
git-worktree-copy-failed = 无法复制「{ $path }」：{ $error }
git-worktree-copy-invalid-glob = git.worktreeCopy 中的模式「{ $glob }」无效：{ $error }

## 日志及其详情

git-log-title = Git 日志
git-log-loading = 正在加载…
git-log-loading-commits = 正在加载提交…
git-log-refreshing = 正在刷新…
git-log-commit-count = { $count }{ $more } 个提交
git-log-empty = 还没有提交
git-log-empty-detail = 提交会显示在这里
git-log-error = 无法读取提交
git-log-no-matches = 没有匹配的提交
git-log-no-matches-detail = 请尝试其他分支、作者或关键字
git-log-no-selection = 选择一个提交
git-log-no-selection-detail = 在左侧选择一个提交以查看其消息和更改的文件
git-log-filter-placeholder = 按消息或哈希筛选
git-log-filter-placeholder-key = 按消息或哈希筛选（{ $key }）
git-log-filter-all = 全部
git-log-filter-branch = 分支
git-log-filter-author = 作者
git-log-filter-file = 文件 { $path }
git-log-clear-filter = 清除筛选
git-log-uncommitted = 未提交的更改
git-log-uncommitted-files = { $count } 个文件
git-log-details-commit = 提交
git-log-details-parents = { $count ->
       *[other] 父提交
    }
git-log-details-loading-files = 正在加载更改的文件…
git-log-files-changed = { $count } 个文件已更改
git-log-file-binary = 二进制
git-log-copied-oid = 已复制提交哈希 { $commit }
git-log-copied-short-oid = 已复制短提交哈希 { $commit }
git-log-copied-message = 已复制提交消息
git-log-parent-not-loaded = 父提交尚未加载。请向下滚动列表后重试
git-log-target-not-loaded = 目标提交尚未加载。请向下滚动列表后重试
git-log-next-file = 下一个文件：{ $name }（第 { $index } 个，共 { $total } 个）
git-log-previous-file = 上一个文件：{ $name }（第 { $index } 个，共 { $total } 个）
git-log-hint-click = 单击
git-log-hint-double-click = 双击
git-log-hint-cmd-click = Ctrl+单击
git-log-hint-view-commit = 查看单个提交
git-log-hint-compare = 比较
git-log-hint-open-diff = 打开差异
git-log-hint-exit-compare = 退出比较
git-log-hint-select-file = 选择文件
git-log-hint-file-list = 文件列表
git-log-hint-go-back = 返回
git-log-hint-return = 返回
git-log-detach-confirm = 要检出提交 { $commit } 吗？
git-log-detach-confirm-detail = 你将处于游离 HEAD 状态，不在任何分支上。如需保留在此状态下所做的提交，请为它们创建分支。
git-log-detach-confirm-button = 检出
git-log-reset-hard-confirm = 要将「{ $branch }」硬重置到 { $commit } 吗？
git-log-reset-hard-confirm-detail = 工作树和暂存区中所有未提交的更改都将被丢弃，「{ $branch }」上此提交之后的提交将不再属于该分支。此操作无法撤销。
git-log-reset-hard-confirm-button = 硬重置
git-history-title = { $name } · 历史
git-time-just-now = 刚刚
git-time-minutes-ago = { $count } 分钟前
git-time-today = 今天 { $time }
git-time-yesterday = 昨天 { $time }
git-time-date = { $month }月{ $day }日
git-time-date-year = { $year }年{ $month }月{ $day }日

## 提交

git-commit-group-conflicts = 冲突
git-commit-group-changes = 更改
git-commit-message-placeholder = 提交消息（按 { $key } 提交）
git-commit-message-amend-placeholder = 修改后的提交消息
git-commit-button = 提交
git-commit-button-amend = 修改提交
git-commit-button-committing = 正在提交…
git-commit-button-committed = 已提交 { $oid }
git-commit-button-sync = 同步更改 { $counts }
git-commit-button-syncing = 正在同步…
git-commit-button-continue-rebase = 继续变基
git-commit-button-finish-merge = 完成合并
git-commit-button-finish-cherry-pick = 完成拣选
git-commit-button-finish-revert = 完成还原
git-commit-blocker-conflicts = 还有 { $count } 个文件存在未解决的冲突
git-commit-unresolved-conflicts = 还有 { $count } 个文件存在未解决的冲突。请先解决后再提交
git-commit-message-required = 请先输入提交消息
git-commit-nothing-checked = 没有选择要提交的文件
git-commit-partial-during-operation = 正在进行{ $operation }，无法只提交部分更改
git-commit-partial-not-utf8 = 「{ $name }」不是 UTF-8 文本，无法部分提交其更改
git-commit-open-deleted = 该文件已被删除，无法打开
git-commit-done = 已提交 { $oid }：{ $subject }
git-commit-done-in = 已在「{ $name }」中提交 { $oid }
git-commit-failed = 无法提交：{ $error }
git-commit-failed-in = 无法在「{ $name }」中提交：{ $error }
git-commit-view-loading = 正在读取仓库状态…
git-commit-view-empty = 没有更改
git-commit-view-empty-detail = 工作树与 HEAD 一致
git-commit-view-problem = { $problem }。请点击右上角的「⋯」刷新后重试
git-undo-commit = 撤销
git-undo-commit-done = 已撤销提交 { $oid }，其更改已暂存
git-undo-commit-done-in = 已在「{ $name }」中撤销提交 { $oid }
git-undo-commit-failed = 无法撤销提交：{ $error }
git-rollback-confirm-one = 要回滚对「{ $name }」的更改吗？
git-rollback-confirm-many = 要回滚对 { $count } 个文件的更改吗？
git-rollback-confirm-detail = 已跟踪的文件将恢复为 HEAD 中的内容，未跟踪的文件将被移到{ common-trash }，你可以从那里恢复它们。
git-rollback-confirm-button = 回滚
git-rollback-nothing-checked = 没有选择要回滚的文件
git-rollback-done = 已回滚 { $count } 个文件
git-rollback-done-in = 已在「{ $name }」中回滚 { $count } 个文件
git-rollback-failed = 无法回滚：{ $error }
git-rollback-failed-in = 无法在「{ $name }」中回滚：{ $error }
git-rollback-file-failed = 无法回滚「{ $name }」：{ $error }

## 储藏

git-stash-menu = 储藏（{ $count }）
git-stash-apply = 应用
git-stash-pop = 弹出
git-stash-drop = 删除…
git-stash-drop-confirm = 要删除储藏「{ $name }」吗？
git-stash-drop-confirm-detail = 储藏删除后，其中的更改将无法恢复。
git-stash-drop-confirm-button = 删除
git-stash-gone = 此储藏已不存在

## 状态和差异

git-diff-title = { $name } · 更改
git-diff-identical = 「{ $name }」与 HEAD 相同，没有更改
git-diff-identical-sides = 两侧完全相同
git-diff-binary = 「{ $name }」是二进制文件，不显示差异
git-diff-too-large = 「{ $name }」过大，不显示差异
git-diff-submodule = 「{ $name }」是子模块，不显示差异
git-diff-head-unreadable = 无法读取「{ $name }」在 HEAD 中的版本：{ $error }
git-diff-none-at-caret = 光标处没有更改
git-diff-revert-failed = 无法还原更改：{ $error }
git-diff-revert-file-changed = 比较之后文件在磁盘上已更改；现在显示的是文件的当前内容
git-diff-side-worktree = 工作树
git-diff-side-worktree-unsaved = 工作树 · 未保存
git-diff-side-worktree-deleted = 工作树 · 已删除
git-diff-side-head-missing = HEAD · 文件不存在
git-diff-side-commit-missing = { $commit } · 文件不存在
git-diff-side-before-root = 空 · 根提交之前
git-compare-title = 比较两个版本
git-compare-old = 旧
git-compare-new = 新
git-compare-comparing = 正在比较…
git-compare-no-differences = 两个版本之间没有差异

## 仓库信任

git-trust-confirm = 你信任仓库「{ $name }」吗？
git-trust-confirm-detail = 此仓库设置了在 Git 操作期间运行以下程序：
git-trust-more = …共 { $count } 项
git-trust-allow = 信任
git-trust-deny = 不信任
git-trust-required = 此仓库设置了在 Git 操作期间自动运行程序（{ $commands }）。请信任该仓库以执行此操作
git-trust-config-unreadable = 无法读取仓库的配置

## 逐行追溯

git-blame-not-in-repository = 当前文件不在 Git 仓库中，无法逐行追溯
git-blame-failed = 无法逐行追溯：{ $error }
git-blame-line-uncommitted = 此行尚未提交
git-blame-uncommitted = 未提交的更改

## 更改标记

git-change-added = 新增 · { $lines }
git-change-modified = 已修改 · { $lines }
git-change-deleted-after = 删除了 { $count } 行 · 在第 { $line } 行之后
git-change-deleted-at-start = 删除了 { $count } 行 · 文件开头
git-change-line = 第 { $line } 行
git-change-lines = 第 { $start }–{ $end } 行
git-change-popup-added = 新增 { $count } 行
git-change-popup-deleted = 删除了 { $count } 行
git-change-popup-modified = 修改了 { $count } 行
git-change-popup-more-lines = 还有 { $count } 行未显示
git-change-popup-not-in-head = 不在 HEAD 中
git-change-none-at-caret = 当前行没有更改
git-change-no-next = 没有下一处更改
git-change-no-previous = 没有上一处更改
git-change-reverted = 已还原更改
