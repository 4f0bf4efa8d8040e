// The one error record of every server call, and the text a person reads.

export const NETWORK_FAILURE = "Couldn't reach the server. Check your connection.";

export class ApiError extends Error {
  constructor(
    readonly status: number,
    message: string,
    readonly requestId: string | null = null,
    readonly code: string | null = null,
  ) {
    super(message);
    this.name = 'ApiError';
  }
}

export function errorText(error: unknown): string {
  if (error instanceof ApiError) {
    if (error.status === 0) return NETWORK_FAILURE;
    if (error.status >= 500 && error.requestId) return `${error.message} (ref ${error.requestId.slice(0, 8)})`;
    return error.message;
  }
  if (error instanceof Error) return error.message;
  return String(error);
}
