// Records of the server, as far as this client reads them.

export type User = { id: string; name: string; email: string; emailVerified?: boolean; color?: string };

export type Role = 'owner' | 'admin' | 'member' | 'viewer';
export type Workspace = { id: string; name: string; isDefault?: boolean; role?: Role };

export type Task = {
  id: string;
  workspaceId: string;
  title: string;
  status: 'open' | 'done';
  priority?: 1 | 2 | 3 | 4;
  dueDate?: string | null;
  dueTime?: string | null;
  assigneeId?: string | null;
  createdBy?: string | null;
};

export type Section = { id: string; notebookId: string; parentId?: string | null; name: string; position: number };
export type Page = { id: string; sectionId: string; title: string; workspaceId?: string };
export type Tree = { notebooks: { id: string; position: number }[]; sections: Section[]; pages: Page[] };

export type AuthSession = {
  accessToken: string;
  refreshToken: string;
  expiresIn?: number;
  user: User;
};
