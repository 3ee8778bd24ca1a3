## 标签页和文件菜单

menu-close-tabs-right = 关闭右侧标签页
menu-close-tabs-left = 关闭左侧标签页
menu-close-saved-tabs = 关闭已保存的标签页
menu-compare-selected = 比较所选项
menu-new-file = 新建文件…
menu-new-folder = 新建目录…
menu-open-in-terminal = 在终端中打开
menu-reveal-in-tree = 在文件树中显示
menu-reveal-source = 在源代码中显示
menu-tree-collapse-all = 折叠所有目录
menu-tree-locate = 定位当前文件
menu-copied-path = 已复制路径
menu-copied-relative-path = 已复制相对路径
menu-copied-reference = 已复制 { $reference }
menu-copy-reference-unsaved = 该文件尚未保存，没有路径
menu-open-recent-in-new-window = 在新窗口中打开「{ $name }」
menu-search-dismiss = 从结果中移除

## 编辑器菜单

menu-add-bookmark = 添加书签
menu-remove-bookmark = 移除书签
menu-git-roll-back-change = 还原更改
menu-git-file-history = 显示文件历史

## 状态栏菜单

menu-reopen-with-encoding = 以其他编码重新打开
menu-save-with-encoding = 使用编码保存
menu-detect-language = 根据文件名检测
menu-indent-size = 缩进大小
menu-tab-size = 制表符大小

## 格式化工具菜单

menu-tool-auto-format-desc = 选择此计算机上已安装的格式化工具
menu-tool-auto-fix-desc = 选择此计算机上已安装的修复工具
menu-tool-not-installed = { $name }（未安装）

## Git 菜单

menu-git-fetch = 获取
menu-git-fetch-desc = 从远程仓库下载新提交，不更改你的文件
menu-git-pull = 拉取
menu-git-pull-no-upstream = 没有上游分支
menu-git-pull-behind = 落后 { $upstream } { $count } 个提交
menu-git-pull-from = 从 { $upstream }
menu-git-push = 推送
menu-git-push-set-upstream = 发布「{ $branch }」
menu-git-push-ahead = 领先 { $upstream } { $count } 个提交
menu-git-push-up-to-date = 与 { $upstream } 保持一致
menu-git-continue = 继续
menu-git-continue-operation = 继续{ $operation }
menu-git-finish-operation = 完成合并
menu-git-continue-desc = 提交已解决的文件并继续
menu-git-abort-operation = 中止{ $operation }
menu-git-abort-desc = 恢复到操作开始前的状态
menu-git-stash = 储藏更改…
menu-git-current-branch = 当前分支
menu-git-local-branches = 本地分支
menu-git-remote-branches = 远程分支
menu-git-checkout = 检出
menu-git-switch-to-worktree = 切换到工作树「{ $name }」
menu-git-checkout-stale-worktree = 已被失效的工作树检出
menu-git-checkout-in-new-worktree = 在新工作树中检出
menu-git-new-branch-from = 基于「{ $branch }」新建分支…
menu-git-merge-into = 将「{ $branch }」合并到「{ $target }」
menu-git-rebase-onto = 将「{ $current }」变基到「{ $branch }」
menu-git-delete = 删除分支…
menu-git-compare-with = 与「{ $branch }」比较
menu-worktrees-heading = 工作树
menu-new-worktree = 新建工作树…
menu-prune-worktrees = 清理失效的工作树
menu-form-base-current-branch = { $branch }（当前分支）
menu-form-base-current-commit = 当前提交

## 提交菜单

menu-commit-amend = 修改上一次提交
menu-commit-and-push = 提交并推送
menu-commit-refresh = 刷新
menu-commit-expand-all = 全部展开
menu-commit-collapse-all = 全部折叠
menu-commit-check = 勾选
menu-commit-uncheck = 取消勾选
menu-commit-roll-back = 回滚勾选的文件…
menu-git-open-file = 打开文件
menu-git-show-diff = 显示差异
menu-git-blame = 逐行追溯
menu-git-roll-back = 回滚…

## 日志的提交和分支菜单

menu-log-all-branches = 所有分支
menu-log-all-authors = 所有作者
menu-log-copy-oid = 复制提交哈希
menu-log-copy-short-oid = 复制短提交哈希
menu-log-copy-message = 复制提交消息
menu-log-checkout = 检出提交…
menu-log-checkout-branch = 检出「{ $branch }」
menu-log-new-worktree = 在新工作树中检出此提交
menu-log-new-worktree-branch = 在新工作树中检出「{ $branch }」
menu-log-new-tag = 新建标签…
menu-log-cherry-pick = 拣选到当前分支
menu-log-cherry-pick-onto = 拣选到「{ $branch }」
menu-log-revert = 还原提交
menu-log-reset-branch = 将「{ $branch }」重置到此提交
menu-log-reset-soft = 软重置
menu-log-reset-soft-desc = 保留所有更改并暂存
menu-log-reset-mixed = 混合重置
menu-log-reset-mixed-desc = 在工作树中保留更改，不暂存
menu-log-reset-hard = 硬重置…
menu-log-reset-hard-desc = 丢弃所有未提交的更改

## 终端上下文菜单

menu-terminal-clear = 清屏
menu-terminal-maximize = 最大化面板
menu-terminal-close = 关闭终端
menu-terminal-copy-command = 复制命令
menu-terminal-copy-output = 复制输出
menu-terminal-rerun = 重新运行

## 表格菜单

menu-table = 表格
menu-table-insert-row-above = 在上方插入行
menu-table-insert-row-below = 在下方插入行
menu-table-insert-column-left = 在左侧插入列
menu-table-insert-column-right = 在右侧插入列
menu-table-align-left = 左对齐
menu-table-align-center = 居中对齐
menu-table-align-right = 右对齐
